#pragma once

// A game folder for tests that run engine objects in this process.

#include <filesystem>

#include "app/configuration.h"
#include "base/dynamic_variables.h"
#include "support/temp_dir.h"

namespace vantrel::test {

// A temporary folder made the current folder and the game folder
// ("GameDataPath"), with every configuration key at its default. The previous
// current folder comes back, and the configuration is dropped, when the
// object goes away: declare it before the objects that use it.
class GameFolder : public TempDir {
  public:
    GameFolder() : m_oldDir(std::filesystem::current_path()) {
        std::filesystem::current_path(path());
        CDynamicVariables::destroy();
        setConfigurationDefaults();
        CDynamicVariables::instance().setString("GameDataPath", str());
    }
    ~GameFolder() {
        std::filesystem::current_path(m_oldDir);
        CDynamicVariables::destroy();
    }

    // Turns the debug mode on with messages up to `level` logged.
    void setDebugLevel(int level) const {
        auto& dv = CDynamicVariables::instance();
        dv.setInt("ini.DebugMode", 1);
        dv.setInt("ini.DebugLevel", level);
    }

  private:
    std::filesystem::path m_oldDir;
};

}  // namespace vantrel::test
