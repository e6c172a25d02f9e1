#pragma once

// The demo game (examples/demo) copied into a temporary folder and played by
// the built engine with an input script, headless or in a window.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/temp_dir.h"

namespace vantrel::test {

// The input script that plays the demo through every screen, up the hill
// (tests/e2e/demo_play.txt).
std::string demoPlayScript();

class DemoGame {
  public:
    struct Run : EngineRun {
        std::filesystem::path shots;  // the -shotdir folder
        std::filesystem::path shot(int frame) const;
    };

    DemoGame();

    // The copy of the game; its save data goes to "save" inside it.
    const std::filesystem::path& folder() const { return m_game.path(); }

    // Sets DEBUG_LEVEL in the copy's system.ini.
    void setDebugLevel(int level) const;

    // Plays the game with `input` as the -input script for at most
    // `frameLimit` frames, writing the pictures of `shotFrames`. Headless
    // runs see no display; window runs use the display of the test (and the
    // back end the engine chooses there). `extraArgs` go on the command line
    // as well.
    Run play(const std::string& input, const std::vector<int>& shotFrames, int frameLimit,
             bool window, const std::vector<std::string>& extraArgs = {},
             const std::map<std::string, std::string>& extraEnvironment = {}) const;

  private:
    TempDir m_game, m_data;
};

}  // namespace vantrel::test
