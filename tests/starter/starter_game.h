#pragma once

// A copy of the starter game (examples/starter) in a temporary folder, with
// its pictures and sounds written by the demo's generators, as
// scripts/make-starter-assets.sh writes them.

#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/temp_dir.h"

namespace vantrel::test {

class StarterGame {
  public:
    struct Run : EngineRun {
        std::filesystem::path shots;
        std::filesystem::path shot(int frame) const;
    };

    StarterGame();

    const std::filesystem::path& folder() const { return m_game.path(); }

    // Plays the game headless with `input` as the -input script for at most
    // `frameLimit` frames, writing the pictures of `shotFrames`. Save data
    // stays in the copy between runs, as for a player.
    Run play(const std::string& input, const std::vector<int>& shotFrames, int frameLimit) const;

  private:
    TempDir m_game, m_data;
};

}  // namespace vantrel::test
