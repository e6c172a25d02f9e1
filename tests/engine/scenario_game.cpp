#include "scenario_game.h"

#include <sstream>

namespace vantrel::test {

namespace fs = std::filesystem;

ScenarioGame::ScenarioGame() {
    writeIni("");
    fs::copy_file(TEST_NATIVE_MODULE, m_game.path() / "native.so");
    fs::copy_file(TEST_NATIVE_MODULE_WITHOUT_DELETE, m_game.path() / "nodelete.so");
    write("macro.iet", kSetMacro);
}

void ScenarioGame::writeIni(const std::string& extraSettings) const {
    m_game.write("system.ini",
                 "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\nWIDTH=320\r\nHEIGHT=240\r\n" +
                     extraSettings);
}

ScenarioGame::Result ScenarioGame::run(int frames, std::vector<std::string> extraArgs) const {
    const fs::path logPath = m_data.path() / "run.log";
    const fs::path varsPath = m_data.path() / "vars.txt";
    fs::remove(logPath);
    fs::remove(varsPath);
    std::vector<std::string> argv{builtProgram("vantrel"), m_game.str(), "-headless",      "-log",
                                  logPath.string(),        "-dumpvars",  varsPath.string()};
    if (frames > 0) {
        argv.push_back("-frames");
        argv.push_back(std::to_string(frames));
    }
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    Result r;
    r.process = runProcess(argv,
                           {{"XDG_DATA_HOME", m_data.str()},
                            {"VANTREL_TEST_COUNT", std::nullopt},
                            {"DISPLAY", std::nullopt},
                            {"WAYLAND_DISPLAY", std::nullopt}},
                           60);
    r.log = readFile(logPath);
    std::istringstream lines(readFile(varsPath));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        r.vars[line.substr(0, eq)] = line.substr(eq + 1);
        r.varOrder.push_back(line.substr(0, eq));
    }
    return r;
}

}  // namespace vantrel::test
