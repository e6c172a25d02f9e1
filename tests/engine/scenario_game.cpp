/*
 * Builds a throwaway game folder and a separate data folder, then runs the built engine on them
 * headless; forgetSaveData clears both between runs so the next run starts like a first one.
 */
#include "scenario_game.h"

namespace vantrel::test {

namespace fs = std::filesystem;

ScenarioGame::ScenarioGame() {
    // Written first with no extras so every game has a system.ini; a later writeIni call writes
    // the file again with its extra lines.
    writeIni("");
    fs::copy_file(TEST_NATIVE_MODULE, m_game.path() / "native.so");
    fs::copy_file(TEST_NATIVE_MODULE_WITHOUT_DELETE, m_game.path() / "nodelete.so");
    write("macro.iet", kSetMacro);
}

void ScenarioGame::writeIni(const std::string& extraSettings) const {
    // Extra settings follow the fixed lines, so they must bring their own \r\n line ends.
    m_game.write("system.ini",
                 "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\nWIDTH=320\r\nHEIGHT=240\r\n" +
                     extraSettings);
}

void ScenarioGame::forgetSaveData() const {
    // Both folders are searched recursively, so .dat files in subfolders are removed too.
    for (const TempDir* folder : {&m_game, &m_data})
        for (const auto& entry : fs::recursive_directory_iterator(folder->path()))
            if (entry.is_regular_file() && entry.path().extension() == ".dat")
                fs::remove(entry.path());
}

ScenarioGame::Result ScenarioGame::run(int frames, std::vector<std::string> extraArgs) const {
    std::vector<std::string> args{"-headless"};
    if (frames > 0) {
        args.push_back("-frames");
        args.push_back(std::to_string(frames));
    }
    // Extra arguments go after -headless and -frames, in the order given.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    Result r;
    // Result adds only methods to EngineRun, so assigning its base part fills every field.
    static_cast<EngineRun&>(r) = runEngine(m_game.path(), args, m_data.path(),
                                           {{"XDG_DATA_HOME", m_data.str()},
                                            {"VANTREL_TEST_COUNT", std::nullopt},
                                            {"DISPLAY", std::nullopt},
                                            {"WAYLAND_DISPLAY", std::nullopt}},
                                           60);
    return r;
}

}  // namespace vantrel::test
