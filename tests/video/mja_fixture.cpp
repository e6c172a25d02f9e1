/*
 * Builds `.mja` movie bytes for the reader's tests. The header is "MJA", a flag byte and the frame
 * rate, followed by each frame's length-prefixed colour JPEG and, with alpha, its grey alpha JPEG.
 */
#include "mja_fixture.h"

#include "image/fixtures.h"

namespace vantrel::test {

// Low byte first: 0x0A0B0C0D is appended as 0D 0C 0B 0A.
void putLittle32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i) & 0xFF));
}

std::string makeMja(uint32_t fps, bool withAlpha, const std::vector<MjaFrame>& frames) {
    std::string bytes = "MJA";
    // With the frame rate, the header is 3 + 1 + 4 = 8 bytes, which the tests' offsets rely on.
    bytes.push_back(withAlpha ? 1 : 0);
    putLittle32(bytes, fps);
    for (const MjaFrame& frame : frames) {
        putLittle32(bytes, uint32_t(frame.colour.size()));
        bytes += frame.colour;
        if (withAlpha) {
            putLittle32(bytes, uint32_t(frame.alpha.size()));
            bytes += frame.alpha;
        }
    }
    return bytes;
}

MjaFrame solidFrame(int width, int height, uint32_t rgb, uint8_t alpha) {
    std::vector<uint8_t> colour;
    for (int i = 0; i < width * height; ++i) {
        colour.push_back(uint8_t(rgb >> 16));
        colour.push_back(uint8_t(rgb >> 8));
        colour.push_back(uint8_t(rgb));
    }
    // One channel, one byte per pixel, all set to alpha.
    const std::vector<uint8_t> grey(size_t(width) * size_t(height), alpha);
    return {MakeJpeg(width, height, 3, colour), MakeJpeg(width, height, 1, grey)};
}

}  // namespace vantrel::test
