#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "scenario_game.h"

namespace vantrel::test {

// Frame pictures of headless scenario runs (-shot), drawn by the software
// back end. Golden pictures live in tests/engine/golden; with
// VANTREL_UPDATE_GOLDEN=1 (scripts/update-golden.sh) a run writes its
// pictures there instead of comparing.

// Writes a PNG into the game folder; `pixel` gives 0xAARRGGBB (or the grey
// value of a PIXEL_8 image).
void writeImage(const ScenarioGame& game, const std::string& name, int w, int h, int bits,
                const std::function<uint32_t(int, int)>& pixel);

// Runs `game` for `frames` frames with the input script `input` and frame
// pictures of the frames listed in `shots` ("3,10") written to `shotDir`.
ScenarioGame::Result runWith(const ScenarioGame& game, int frames, const std::string& input,
                             const std::string& shots, const std::filesystem::path& shotDir);

// How often `text` occurs in `log`.
int count(const std::string& log, const std::string& text);

// The frame picture `shot` equals the golden picture `name` (colour bytes).
void expectGolden(const std::filesystem::path& shot, const std::string& name);

// The colour (0xRRGGBB) of one pixel of a frame picture.
uint32_t colourAt(const std::filesystem::path& shot, int x, int y);

// Each channel within 2 of the expected one (an opaque blend gives 254 for 255).
::testing::AssertionResult near(uint32_t actual, uint32_t expected);

}  // namespace vantrel::test
