// The whole-buffer PNG path: the shapes it takes give exactly the pixels,
// format and texts of the libpng path, for every row filter; everything else
// is left to libpng with the surface untouched.
#include "graphics/image/png_fast.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "file/file.h"
#include "fixtures.h"
#include "graphics/image/png_codec.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::PngFixture;

// Each test decodes the same generated bytes twice, once through DecodeCommonPng and once through
// CPng::Load, and both helpers write their copy into the shared temporary directory before opening
// it.
class PngFastPath : public ::testing::Test {
  protected:
    // The fast path's answer for `bytes`, decoding into `surface`.
    bool Fast(const std::string& bytes, ISurface* surface, CPng::TextMap& texts) {
        CFile file;
        // open returns false on success, so a file that cannot be opened fails the test instead of
        // passing an unopened CFile to the decoder.
        EXPECT_FALSE(file.open(dir.write("fast.png", bytes).string()));
        // True means the fast path took the image and filled `surface` and `texts`; false means it
        // declined and left them as they were.
        const bool taken = DecodeCommonPng(surface, file, texts);
        EXPECT_EQ(file.tell(), 0);  // the libpng path starts from the top either way
        return taken;
    }
    // The libpng path alone.
    bool Libpng(const std::string& bytes, ISurface* surface, CPng& png) {
        CFile file;
        EXPECT_FALSE(file.open(dir.write("libpng.png", bytes).string()));
        ::setenv("VANTREL_PNG_DECODER", "libpng", 1);
        // Load runs while VANTREL_PNG_DECODER is set to "libpng", and the variable is removed
        // right after so later loads see it unset; Load returns true on failure, the opposite
        // sense of Fast.
        const bool failed = png.Load(surface, file);
        ::unsetenv("VANTREL_PNG_DECODER");
        return failed;
    }
    static void ExpectSamePixels(CSurface& a, CSurface& b) {
        ASSERT_EQ(a.GetPixelBits(), b.GetPixelBits());
        ASSERT_EQ(a.GetWidth(), b.GetWidth());
        ASSERT_EQ(a.GetHeight(), b.GetHeight());
        // Only the first width × bytes-per-pixel of each row are compared, so pitch padding may
        // differ; every non-grey format, 24-bit included, is compared at four bytes per pixel,
        // e.g. 37 × 4 = 148 bytes for width 37.
        const size_t bytes = size_t(a.GetWidth()) * (a.GetPixelBits() == ISurface::PIXEL_8 ? 1 : 4);
        for (int y = 0; y < a.GetHeight(); ++y)
            ASSERT_EQ(0, std::memcmp(a.GetLine(y), b.GetLine(y), bytes)) << "row " << y;
    }
    test::TempDir dir;
};

// Noise a filter cannot predict, next to flat runs and gradients it can, so
// that libpng's adaptive choice mixes the filters from row to row.
PngFixture Picture(int colorType, int width, int height, int filters, unsigned seed) {
    // Samples per pixel indexed by PNG colour type number: 0 grey 1, 2 RGB 3, 3 palette 1, 4 grey
    // with alpha 2, 6 RGBA 4; 1 and 5 are not PNG colour types and get 0.
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    PngFixture f;
    f.width = width;
    f.height = height;
    f.colorType = colorType;
    f.filters = filters;
    std::mt19937 random(seed);
    const int channels = kChannels[colorType];
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(size_t(width) * size_t(channels));
        for (size_t i = 0; i < row.size(); ++i) {
            // Rows run in bands of three: y 0–2 random, 3–5 the ramp i*7+y, 6–8 flat; e.g. y = 7
            // gives kind 2 and every byte uint8_t(280) = 24.
            const int kind = (y / 3) % 3;
            row[i] = kind == 0   ? uint8_t(random())
                     : kind == 1 ? uint8_t(i * 7 + size_t(y))
                                 : uint8_t(y * 40);
            // Keeps palette indexes below 200, the number of entries filled in below.
            if (colorType == PNG_COLOR_TYPE_PALETTE) row[i] %= 200;
        }
        f.rows.push_back(row);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        for (int i = 0; i < 200 * 3; ++i) f.palette.push_back(uint8_t(random()));
    f.texts = {{"Title", "fast"}, {"Author", "Vantrel"}};
    return f;
}

TEST_F(PngFastPath, CommonShapesGiveTheLibpngPixelsForEveryFilter) {
    const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE,
                         PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB_ALPHA};
    const int filters[] = {PNG_ALL_FILTERS, PNG_FILTER_NONE, PNG_FILTER_SUB,
                           PNG_FILTER_UP,   PNG_FILTER_AVG,  PNG_FILTER_PAETH};
    unsigned seed = 1;
    for (int type : types)
        for (int filter : filters)
            for (int width : {1, 37}) {
                for (bool alpha : {false, true}) {
                    // tRNS is only tried with palette images, so each palette shape runs twice and
                    // the others once: 48 + 24 = 72 pictures.
                    if (alpha && type != PNG_COLOR_TYPE_PALETTE) continue;
                    SCOPED_TRACE("type " + std::to_string(type) + " filters " +
                                 std::to_string(filter) + " width " + std::to_string(width) +
                                 (alpha ? " with tRNS" : ""));
                    // Height 23 passes through every band at least twice, and seed++ gives each
                    // picture its own noise.
                    PngFixture f = Picture(type, width, 23, filter, seed++);
                    // Five alpha values for 200 entries: all later entries stay opaque.
                    if (alpha) f.paletteAlpha = {0, 64, 128, 255, 7};
                    const std::string bytes = test::MakePng(f);
                    CSurface fast, reference;
                    CPng::TextMap texts;
                    CPng png;
                    // Both paths must accept every one of these shapes, and the fast path's text
                    // map must equal what CPng collected.
                    ASSERT_TRUE(Fast(bytes, &fast, texts));
                    ASSERT_FALSE(Libpng(bytes, &reference, png));
                    ExpectSamePixels(fast, reference);
                    EXPECT_EQ(texts, png.GetTexts());
                }
            }
}

TEST_F(PngFastPath, OtherShapesAndDamageAreLeftToLibpng) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Each case below must make DecodeCommonPng return false while the surface keeps width 0 and
    // the text map keeps its one preset entry.
    PngFixture interlaced = Picture(PNG_COLOR_TYPE_RGB, 9, 9, -1, 3);
    interlaced.interlaced = true;
    cases.push_back({"interlaced", test::MakePng(interlaced)});
    PngFixture deep = Picture(PNG_COLOR_TYPE_RGB, 4, 4, -1, 4);
    deep.depth = 16;
    // Each row grows to twice its length so every sample has the two bytes a 16-bit image needs.
    for (auto& row : deep.rows) row.insert(row.end(), row.begin(), row.end());
    cases.push_back({"16-bit", test::MakePng(deep)});
    {
        // libpng will not write indexes past the palette: the PLTE chunk is
        // cut to 10 entries afterwards, so indexes up to 199 point past it.
        std::string bytes = test::MakePng(Picture(PNG_COLOR_TYPE_PALETTE, 8, 2, -1, 5));
        // The chunk's 4-byte length field sits just before its type, so this is where the whole
        // chunk starts.
        const size_t plte = bytes.find("PLTE") - 4;
        const uint32_t length = 200 * 3;
        // The new chunk declares 30 data bytes (0x1e) and copies the type plus the first 30
        // palette bytes: 10 entries.
        std::string chunk = std::string("\0\0\0\x1e", 4) + bytes.substr(plte + 4, 4 + 30);
        const uint32_t crc = uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(chunk.data()) + 4, uInt(chunk.size() - 4)));
        for (int shift = 24; shift >= 0; shift -= 8) chunk += char(crc >> shift);
        // The old chunk spans length, type and CRC (12 bytes) plus 600 data bytes, and is replaced
        // by the 42-byte one.
        bytes.replace(plte, 12 + length, chunk);
        cases.push_back({"palette index past the palette", bytes});
    }
    const std::string good = test::MakePng(Picture(PNG_COLOR_TYPE_RGB_ALPHA, 16, 16, -1, 6));
    const size_t idat = good.find("IDAT");
    std::string crc = good;
    // idat is the offset of the type, so idat + 10 is the seventh data byte; flipping one bit
    // there leaves the stored CRC wrong.
    crc[idat + 10] ^= 1;
    cases.push_back({"IDAT with a wrong checksum", crc});
    // Keeps the IDAT header and only its first 16 data bytes.
    cases.push_back({"cut in the image data", good.substr(0, idat + 20)});
    // Drops the last 12 bytes, the data-less IEND chunk.
    cases.push_back({"no IEND", good.substr(0, good.size() - 12)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface surface;
        CPng::TextMap texts{{"kept", "as it was"}};
        EXPECT_FALSE(Fast(c.bytes, &surface, texts));
        EXPECT_EQ(surface.GetWidth(), 0);
        EXPECT_EQ(texts.size(), 1u);
    }
}

}  // namespace
}  // namespace vantrel
