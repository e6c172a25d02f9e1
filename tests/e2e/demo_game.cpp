/*
 * Copies the demo game into a temporary folder once per DemoGame, and each play writes its input
 * script, save data and frame pictures into a second temporary folder before launching the engine.
 * Edits such as setDebugLevel change the copy and so apply to every later play of that object.
 */
#include "demo_game.h"

#include <gtest/gtest.h>

namespace vantrel::test {

namespace fs = std::filesystem;

std::string demoPlayScript() {
    return readFile(fs::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "demo_play.txt");
}

fs::path DemoGame::Run::shot(int frame) const {
    return framePicture(shots, frame);
}

DemoGame::DemoGame() {
    fs::copy(fs::path(VANTREL_SOURCE_DIR) / "examples" / "demo", m_game.path(),
             fs::copy_options::recursive);
}

void DemoGame::setDebugLevel(int level) const {
    std::string ini = m_game.read("system.ini");
    const size_t key = ini.find("DEBUG_LEVEL=");
    ASSERT_NE(key, std::string::npos) << ini;
    const size_t value = key + std::string("DEBUG_LEVEL=").size();
    // Replaces only the digits after the key, so "DEBUG_LEVEL=1\n" with level 3 becomes
    // "DEBUG_LEVEL=3\n".
    ini.replace(value, ini.find_first_not_of("0123456789", value) - value, std::to_string(level));
    m_game.write("system.ini", ini);
}

DemoGame::Run DemoGame::play(const std::string& input, const std::vector<int>& shotFrames,
                             int frameLimit, bool window, const std::vector<std::string>& extraArgs,
                             const std::map<std::string, std::string>& extraEnvironment) const {
    const fs::path inputPath = m_data.write("input.txt", input);
    Run run;
    run.shots = m_data.path() / "shots";
    // Cleared on every play, so a picture left by an earlier run cannot be taken for one of this
    // run.
    fs::remove_all(run.shots);
    std::string shots;
    // Frames are joined with commas: {719, 759} gives "719,759".
    for (int frame : shotFrames) shots += (shots.empty() ? "" : ",") + std::to_string(frame);
    std::vector<std::string> args{
        "-input", inputPath.string(), "-frames",         std::to_string(frameLimit), "-shot",
        shots,    "-shotdir",         run.shots.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::map<std::string, std::optional<std::string>> environment{
        {"XDG_DATA_HOME", (m_data.path() / "data").string()}, {"WAYLAND_DISPLAY", std::nullopt}};
    if (!window) {
        args.insert(args.begin(), "-headless");
        environment["DISPLAY"] = std::nullopt;
    } else {
        // SDL's dummy driver plays in real time without a sound card.
        environment["SDL_AUDIODRIVER"] = "dummy";
    }
    // Applied last, so a caller's value overrides the defaults set above.
    for (const auto& [name, value] : extraEnvironment) environment[name] = value;
    // A window run keeps real time: about 36 seconds for the whole game.
    static_cast<EngineRun&>(run) =
        runEngine(m_game.path(), args, m_data.path(), environment, window ? 240 : 120);
    return run;
}

}  // namespace vantrel::test
