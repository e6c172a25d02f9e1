/*
 * Builds a throwaway copy of the starter example in a temporary folder and generates its pictures
 * and sounds by running two built demo programs. play then runs the engine headless on that copy
 * with an input script and optional screenshot frames, and returns the engine's result together
 * with the folder of the screenshots. m_game holds the game and the save data it writes, which
 * carries over from one play to the next. m_data holds each play's input, screenshots, log,
 * variable dump and XDG data.
 */
#include "starter_game.h"

#include <gtest/gtest.h>

namespace vantrel::test {

namespace fs = std::filesystem;

fs::path StarterGame::Run::shot(int frame) const {
    return framePicture(shots, frame);
}

StarterGame::StarterGame() {
    fs::copy(fs::path(VANTREL_SOURCE_DIR) / "examples" / "starter", m_game.path(),
             fs::copy_options::recursive);
    // Leftovers of a run of the game in place are not part of the copy.
    fs::remove_all(m_game.path() / "save");
    fs::remove_all(m_game.path() / "image");
    fs::remove_all(m_game.path() / "sound");
    // The same part of the kit as scripts/make-starter-assets.sh.
    const ProcessResult art = runProcess(
        {builtProgram("vantrel-demo-art"), (m_game.path() / "image").string(), "bg_title", "bg_day",
         "bg_evening", "message_frame", "glyph", "rule_sweep", "slider_track", "slider_knob"});
    // EXPECT rather than ASSERT: a failing generator is reported, but construction goes on.
    EXPECT_EQ(art.exitCode, 0) << art.output;
    const ProcessResult music =
        runProcess({builtProgram("vantrel-demo-music"), (m_game.path() / "sound").string(),
                    "title_a", "title_b", "scene", "click", "voice"});
    EXPECT_EQ(music.exitCode, 0) << music.output;
}

StarterGame::Run StarterGame::play(const std::string& input, const std::vector<int>& shotFrames,
                                   int frameLimit) const {
    const fs::path inputPath = m_data.write("input.txt", input);
    Run run;
    run.shots = m_data.path() / "shots";
    // Clears the screenshots of an earlier play, so a missing frame, such as the frame-limit shot,
    // is not found from a previous run.
    fs::remove_all(run.shots);
    std::string shots;
    // Joins the frames with commas, e.g. {290, 410} gives "290,410".
    for (int frame : shotFrames) shots += (shots.empty() ? "" : ",") + std::to_string(frame);
    std::vector<std::string> args{"-headless", "-input", inputPath.string(), "-frames",
                                  std::to_string(frameLimit)};
    if (!shots.empty()) args.insert(args.end(), {"-shot", shots, "-shotdir", run.shots.string()});
    const std::map<std::string, std::optional<std::string>> environment{
        {"XDG_DATA_HOME", (m_data.path() / "data").string()},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt}};
    // Assigns only the EngineRun base, keeping the shots path set above; the run times out after
    // 120 seconds.
    static_cast<EngineRun&>(run) = runEngine(m_game.path(), args, m_data.path(), environment, 120);
    return run;
}

}  // namespace vantrel::test
