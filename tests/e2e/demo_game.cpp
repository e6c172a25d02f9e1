#include "demo_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace vantrel::test {

namespace fs = std::filesystem;

std::string demoPlayScript() {
    return readFile(fs::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "demo_play.txt");
}

fs::path DemoGame::Run::shot(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return shots / name;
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
    ini.replace(value, ini.find_first_not_of("0123456789", value) - value, std::to_string(level));
    m_game.write("system.ini", ini);
}

DemoGame::Run DemoGame::play(const std::string& input, const std::vector<int>& shotFrames,
                             int frameLimit, bool window) const {
    const fs::path inputPath = m_data.write("input.txt", input);
    const fs::path logPath = m_data.path() / "run.log";
    const fs::path varsPath = m_data.path() / "vars.txt";
    Run run;
    run.shots = m_data.path() / "shots";
    fs::remove(logPath);
    fs::remove(varsPath);
    fs::remove_all(run.shots);
    std::string shots;
    for (int frame : shotFrames) shots += (shots.empty() ? "" : ",") + std::to_string(frame);
    std::vector<std::string> argv{builtProgram("vantrel"),
                                  m_game.str(),
                                  "-input",
                                  inputPath.string(),
                                  "-frames",
                                  std::to_string(frameLimit),
                                  "-log",
                                  logPath.string(),
                                  "-dumpvars",
                                  varsPath.string(),
                                  "-shot",
                                  shots,
                                  "-shotdir",
                                  run.shots.string()};
    std::map<std::string, std::optional<std::string>> environment{
        {"XDG_DATA_HOME", (m_data.path() / "data").string()}, {"WAYLAND_DISPLAY", std::nullopt}};
    if (!window) {
        argv.insert(argv.begin() + 2, "-headless");
        environment["DISPLAY"] = std::nullopt;
    }
    // A window run keeps real time: about 25 seconds for the whole game.
    run.process = runProcess(argv, environment, window ? 240 : 120);
    run.log = readFile(logPath);
    std::istringstream lines(readFile(varsPath));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) run.vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

}  // namespace vantrel::test
