#pragma once

// Helpers of the scenario tests that look at frame pictures: a small game
// with a few images, runs with played-back input (-input) and frame pictures
// (-shot), and checks of the pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "scenario_game.h"

namespace vantrel::test {

// Writes a PNG into the game folder; `pixel` gives 0xAARRGGBB (or the grey
// value of a PIXEL_8 image). `bits` is an ISurface pixel kind.
void writeImage(const ScenarioGame& game, const std::string& name, int w, int h, int bits,
                const std::function<uint32_t(int, int)>& pixel);

// An 80x60 game with a dark grey background (the stage clears only the
// first frames: moving layers need a background), a 40x40 opaque red, a
// 40x40 blue of alpha 200, a 40x40 opaque green, a grey ramp as one-byte
// mask and a colour image of the same size as a wrong mask. Scenarios put
// the background under the id "0", below every other.
inline constexpr uint32_t kBackground = 0x303030;

struct LayerGame : ScenarioGame {
    LayerGame();
};

// Runs the game for `frames` frames with the input script `input`, writing
// the pictures of the frames listed in `shots` ("3,10") into `shotDir`.
ScenarioGame::Result runWith(const ScenarioGame& game, int frames, const std::string& input,
                             const std::string& shots, const std::filesystem::path& shotDir);

// How often the log traces a tag text (each run of a handler's tag is traced once).
int count(const std::string& log, const std::string& text);

// The frame picture `shot` equals the golden picture `name` of
// tests/engine/golden; with VANTREL_UPDATE_GOLDEN set it becomes that
// golden picture instead.
void expectGolden(const std::filesystem::path& shot, const std::string& name);

// The colour 0xRRGGBB of one pixel of a frame picture.
uint32_t colourAt(const std::filesystem::path& shot, int x, int y);

// Each channel within 2 of the expected one (an opaque blend gives 254 for 255).
::testing::AssertionResult near(uint32_t actual, uint32_t expected);

}  // namespace vantrel::test
