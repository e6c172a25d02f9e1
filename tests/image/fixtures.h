#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/memory_surface.h"

namespace vantrel::test {

// Encodes a PNG with libpng. `rows` holds height rows of packed samples in
// the file's own layout (bit depth and channels of `colorType`, 16-bit
// samples big-endian).
struct PngFixture {
    int width = 1;
    int height = 1;
    int colorType = 0;  // PNG_COLOR_TYPE_*
    int depth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;       // r, g, b per entry
    std::vector<uint8_t> paletteAlpha;  // tRNS for paletted images
    int greyKey = -1;                   // tRNS grey value for grey images
    std::map<std::string, std::string> texts;
    int filters = -1;  // PNG_FILTER_* bits for the writer; -1: libpng's choice
};
std::string MakePng(const PngFixture& fixture);

// Encodes a JPEG with libjpeg at the given quality: `components` 3 (pixels
// r, g, b) or 1 (grey).
std::string MakeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                     int quality = 95);

// A Photoshop file with the composite image stored raw (compression 0) or
// PackBits-packed (1). `planes` holds one width x height plane per channel
// in file order (r, g, b[, a]).
std::string MakePsd(int width, int height, const std::vector<std::vector<uint8_t>>& planes,
                    int compression);
// PackBits packing of one row, as Photoshop writes it.
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& row);

// A memory surface that counts its Init calls.
class CCountingSurface : public CSurface {
  public:
    bool Init(int width, int height, int pixelBits, unsigned flags) override {
        ++inits;
        return CSurface::Init(width, height, pixelBits, flags);
    }
    int inits = 0;
};

// Bytes of pixel (x, y) of a 4-byte surface: B, G, R, A.
struct Bgra {
    int b, g, r, a;
};
Bgra PixelAt(const CSurface& surface, int x, int y);

void PutBig16(std::string& s, size_t at, uint32_t value);
void PutBig32(std::string& s, size_t at, uint32_t value);

}  // namespace vantrel::test
