#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/temp_dir.h"

namespace vantrel::test {

// A small game in a temporary folder, run headless by the built engine with
// the log on at level 3 and the variables dumped at the end.
//
// Every game has the native test modules as "native.so" and "nodelete.so",
// and a "macro.iet" with the macro `set name= value=`, which stores `value`
// in the global variable named by `name` (through `callnative`, since
// scenarios have no other way to set a variable here).
class ScenarioGame {
  public:
    struct Result : EngineRun {
        bool has(const std::string& name) const { return vars.count(name) != 0; }
        std::string var(const std::string& name) const {
            auto it = vars.find(name);
            return it == vars.end() ? "<absent>" : it->second;
        }
    };

    static constexpr const char* kSetMacro =
        "*set\n"
        "[callnative module=native.so method=echo param=$value result=$name]\n"
        "[return]\n";

    ScenarioGame();

    // Writes a game file (scenario, macro file, ...).
    void write(const std::string& name, const std::string& content) const {
        m_game.write(name, content);
    }
    void writeIni(const std::string& extraSettings) const;
    const std::filesystem::path& path() const { return m_game.path(); }

    // Removes the save files earlier runs wrote (saveg.dat, system.dat,
    // slots), so the next run starts as a first one.
    void forgetSaveData() const;

    // Runs the game for `frames` frames (0: until it ends by itself).
    Result run(int frames, std::vector<std::string> extraArgs = {}) const;

  private:
    TempDir m_game, m_data;
};

}  // namespace vantrel::test
