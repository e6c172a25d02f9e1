#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

// One frame of an `.mja` file as written: the colour JPEG and, for movies
// with alpha, the grey JPEG of its alpha.
struct MjaFrame {
    std::string colour;
    std::string alpha;
};

// The bytes of an `.mja` file: "MJA", flags (1 with alpha), frames per
// second, then each frame's lengths and JPEGs.
std::string makeMja(uint32_t fps, bool withAlpha, const std::vector<MjaFrame>& frames);

// A frame of one colour (0xRRGGBB) and one alpha value.
MjaFrame solidFrame(int width, int height, uint32_t rgb, uint8_t alpha = 255);

// Little-endian 32-bit value appended to `bytes`.
void putLittle32(std::string& bytes, uint32_t value);

}  // namespace vantrel::test
