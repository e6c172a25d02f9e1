// PNG decoding of every colour type, the text map, and writing PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "file/file.h"
#include "fixtures.h"
#include "graphics/image/png_codec.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::Bgra;
using test::PixelAt;
using test::PngFixture;

// All tests share one CPng, so GetTexts reports what the most recent LoadBytes call read.
class PngTest : public ::testing::Test {
  protected:
    // Loads `bytes` through CPng from a file; true on failure, like Load.
    bool LoadBytes(const std::string& bytes, ISurface* surface) {
        auto path = dir.write("image.bin", bytes);
        CFile file;
        // open returns false on success.
        EXPECT_FALSE(file.open(path.string()));
        return png.Load(surface, file);
    }
    test::TempDir dir;
    CPng png;
};

// Narrows each int to a byte so binary and hex literals can be written inline as row contents.
std::vector<uint8_t> Row(std::initializer_list<int> bytes) {
    std::vector<uint8_t> r;
    for (int b : bytes) r.push_back(uint8_t(b));
    return r;
}

TEST_F(PngTest, OneBitGreyBecomesBytesOfZeroAnd255) {
    PngFixture fixture;
    fixture.width = 8;
    fixture.height = 2;
    fixture.depth = 1;
    fixture.colorType = PNG_COLOR_TYPE_GRAY;
    // One-bit samples are packed most significant bit first: 0b10110001 gives pixels
    // 1,0,1,1,0,0,0,1, which load as 255,0,255,255,0,0,0,255.
    fixture.rows = {Row({0b10110001}), Row({0b01001110})};
    CSurface s;
    ASSERT_FALSE(LoadBytes(test::MakePng(fixture), &s));
    ASSERT_EQ(s.GetPixelBits(), ISurface::PIXEL_8);
    const char* expect[2] = {"10110001", "01001110"};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.GetLine(y)[x], expect[y][x] == '1' ? 255 : 0) << x << "," << y;
}

TEST_F(PngTest, ColourTypesAndDepths) {
    struct Case {
        const char* name;
        PngFixture fixture;
        int format;
        Bgra first, second;  // the two pixels of a 2x1 image
    };
    auto twoPixels = [](int type, int depth, std::vector<uint8_t> row) {
        PngFixture s;
        s.width = 2;
        s.colorType = type;
        s.depth = depth;
        s.rows = {std::move(row)};
        return s;
    };
    std::vector<Case> cases;
    {
        // Row {1, 0} puts palette entry 1 first, so the first pixel is R 200 G 150 B 100, expected
        // in B,G,R,A order as {100, 150, 200, 255}.
        PngFixture s = twoPixels(PNG_COLOR_TYPE_PALETTE, 8, Row({1, 0}));
        s.palette = {10, 20, 30, 200, 150, 100};
        cases.push_back({"palette without tRNS",
                         s,
                         ISurface::PIXEL_24,
                         {100, 150, 200, 255},
                         {30, 20, 10, 255}});
        s.paletteAlpha = {77};  // entry 1 has no tRNS value: opaque
        // Any tRNS chunk makes the surface 32-bit even though only entry 0 gets alpha 77.
        cases.push_back(
            {"palette with tRNS", s, ISurface::PIXEL_32, {100, 150, 200, 255}, {30, 20, 10, 77}});
        // One byte 0x10 holds two 4-bit indexes, high nibble first: 1 then 0, the same pixels as
        // the 8-bit palette case.
        PngFixture four = twoPixels(PNG_COLOR_TYPE_PALETTE, 4, Row({0x10}));
        four.palette = s.palette;
        cases.push_back(
            {"4-bit palette", four, ISurface::PIXEL_24, {100, 150, 200, 255}, {30, 20, 10, 255}});
    }
    // Each 16-bit sample keeps only its high byte: 0x1299 becomes 0x12, and the second pixel's
    // green 0x00FF becomes 0 rather than being rounded up.
    cases.push_back({"16-bit RGBA keeps the high bytes",
                     twoPixels(PNG_COLOR_TYPE_RGB_ALPHA, 16,
                               Row({0x12, 0x99, 0x34, 0x99, 0x56, 0x99, 0x80, 0x01, 0xFF, 0, 0,
                                    0xFF, 0, 0, 0xFF, 0xFF})),
                     ISurface::PIXEL_32,
                     {0x56, 0x34, 0x12, 0x80},
                     {0, 0, 0xFF, 0xFF}});
    // Expected pixels are in B,G,R,A order, so the file's R,G,B bytes appear reversed.
    cases.push_back({"8-bit RGBA",
                     twoPixels(PNG_COLOR_TYPE_RGB_ALPHA, 8, Row({1, 2, 3, 4, 5, 6, 7, 0})),
                     ISurface::PIXEL_32,
                     {3, 2, 1, 4},
                     {7, 6, 5, 0}});
    // A 24-bit surface still reads back as four bytes per pixel, with 255 in the fourth.
    cases.push_back({"8-bit RGB gets an opaque filler",
                     twoPixels(PNG_COLOR_TYPE_RGB, 8, Row({1, 2, 3, 250, 251, 252})),
                     ISurface::PIXEL_24,
                     {3, 2, 1, 255},
                     {252, 251, 250, 255}});
    cases.push_back({"16-bit RGB",
                     twoPixels(PNG_COLOR_TYPE_RGB, 16, Row({1, 0, 2, 0, 3, 0, 4, 9, 5, 9, 6, 9})),
                     ISurface::PIXEL_24,
                     {3, 2, 1, 255},
                     {6, 5, 4, 255}});
    // The grey value is copied into B, G and R, and the alpha byte carries over.
    cases.push_back({"grey with alpha becomes colour with alpha",
                     twoPixels(PNG_COLOR_TYPE_GRAY_ALPHA, 8, Row({40, 128, 200, 255})),
                     ISurface::PIXEL_32,
                     {40, 40, 40, 128},
                     {200, 200, 200, 255}});
    cases.push_back({"16-bit grey with alpha",
                     twoPixels(PNG_COLOR_TYPE_GRAY_ALPHA, 16, Row({40, 1, 128, 1, 200, 1, 255, 1})),
                     ISurface::PIXEL_32,
                     {40, 40, 40, 128},
                     {200, 200, 200, 255}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface s;
        ASSERT_FALSE(LoadBytes(test::MakePng(c.fixture), &s));
        ASSERT_EQ(s.GetPixelBits(), c.format);
        ASSERT_EQ(s.GetWidth(), 2);
        Bgra p0 = PixelAt(s, 0, 0), p1 = PixelAt(s, 1, 0);
        // Comparing whole vectors makes a failure print all four channels at once.
        EXPECT_EQ(std::vector<int>({p0.b, p0.g, p0.r, p0.a}),
                  std::vector<int>({c.first.b, c.first.g, c.first.r, c.first.a}));
        EXPECT_EQ(std::vector<int>({p1.b, p1.g, p1.r, p1.a}),
                  std::vector<int>({c.second.b, c.second.g, c.second.r, c.second.a}));
    }
}

TEST_F(PngTest, GreyDepthsExpandAndTransparencyIsIgnored) {
    // Low depths stretch to 0–255 by repeating their bits: 2-bit 01 gives 0x55 and 11 gives 0xFF,
    // 4-bit 0x3 gives 0x33 and 0xC gives 0xCC; 16-bit keeps the high byte.
    struct Case {
        int depth;
        std::vector<uint8_t> row;
        int first, second;
    } cases[] = {
        {2, Row({0b01110000}), 0x55, 0xFF},
        {4, Row({0x3C}), 0x33, 0xCC},
        {8, Row({7, 250}), 7, 250},
        {16, Row({0xAB, 0xCD, 0x01, 0x02}), 0xAB, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        PngFixture fixture;
        fixture.width = 2;
        fixture.depth = c.depth;
        fixture.colorType = PNG_COLOR_TYPE_GRAY;
        fixture.rows = {c.row};
        fixture.greyKey = 0;  // a tRNS chunk that a grey surface cannot carry
        CSurface s;
        ASSERT_FALSE(LoadBytes(test::MakePng(fixture), &s));
        // The tRNS key is dropped: the surface stays 8-bit rather than gaining alpha.
        ASSERT_EQ(s.GetPixelBits(), ISurface::PIXEL_8);
        EXPECT_EQ(s.GetLine(0)[0], c.first);
        EXPECT_EQ(s.GetLine(0)[1], c.second);
    }
}

TEST_F(PngTest, InterlacedImageGivesTheSamePixels) {
    PngFixture fixture;
    fixture.width = 9;
    fixture.height = 9;
    fixture.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < 9; ++y) {
        std::vector<uint8_t> row;
        // Each pixel encodes its position: R = x*20, G = y*20, B = 7.
        for (int x = 0; x < 9; ++x) row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), 7});
        fixture.rows.push_back(row);
    }
    CSurface plain, interlaced;
    ASSERT_FALSE(LoadBytes(test::MakePng(fixture), &plain));
    fixture.interlaced = true;
    ASSERT_FALSE(LoadBytes(test::MakePng(fixture), &interlaced));
    ASSERT_EQ(interlaced.GetByteSize(), plain.GetByteSize());
    // The comparison runs across the whole buffer from the start of row 0.
    EXPECT_EQ(0, std::memcmp(plain.GetLine(0), interlaced.GetLine(0), plain.GetByteSize()));
    // Row 3 belongs wholly to Adam7's seventh pass, and pixel (8,3) must still get R 8*20 = 160
    // and G 3*20 = 60.
    EXPECT_EQ(PixelAt(interlaced, 8, 3).r, 160);
    EXPECT_EQ(PixelAt(interlaced, 8, 3).g, 60);
}

TEST_F(PngTest, TextChunksFillTheMapAlsoWithoutASurface) {
    PngFixture fixture;
    fixture.rows = {Row({9})};
    fixture.texts = {{"Title", "bg01"}, {"Comment", "two words"}};
    // With a null surface Load still reads the text chunks and reports success.
    ASSERT_FALSE(LoadBytes(test::MakePng(fixture), nullptr));
    EXPECT_EQ(png.GetTexts(), (CPng::TextMap{{"Title", "bg01"}, {"Comment", "two words"}}));
    fixture.texts = {{"Other", "x"}};
    CSurface s;
    // A second load replaces the map instead of adding to it, so only "Other" is left.
    ASSERT_FALSE(LoadBytes(test::MakePng(fixture), &s));
    EXPECT_EQ(png.GetTexts(), (CPng::TextMap{{"Other", "x"}}));
}

TEST_F(PngTest, SavedSurfacesLoadBackWithTheirFormatPixelsAndTexts) {
    for (int format : {ISurface::PIXEL_8, ISurface::PIXEL_24, ISurface::PIXEL_32}) {
        SCOPED_TRACE(format);
        CSurface original;
        ASSERT_FALSE(original.Init(5, 3, format, 0));
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < original.GetPitch(); ++i)
                original.GetLine(y)[i] = uint8_t(y * 50 + i * 7 + 1);
        CPng::CBuffer buffer(1);  // grows by doubling
        ASSERT_FALSE(png.Save(&original, buffer, 6, {{"Software", "vantrel"}}));
        ASSERT_GE(buffer.Capacity(), buffer.Size());
        // bytes[25] below lies past the 8-byte signature, IHDR's length and type (8), width and
        // height (8) and bit depth (1).
        const std::string bytes(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
        // IHDR colour type: grey, RGB or RGBA.
        EXPECT_EQ(uint8_t(bytes[25]), format == ISurface::PIXEL_8    ? 0
                                      : format == ISurface::PIXEL_24 ? 2
                                                                     : 6);
        // A default-constructed buffer has no storage, yet Save succeeds and reports the same
        // Size, so output size can be measured without writing bytes.
        CPng::CBuffer measure;
        ASSERT_FALSE(png.Save(&original, measure, 6, {{"Software", "vantrel"}}));
        EXPECT_EQ(measure.Size(), buffer.Size());
        EXPECT_FALSE(measure.HasStorage());

        CSurface loaded;
        ASSERT_FALSE(LoadBytes(bytes, &loaded));
        // The saved format comes back: grey as 8-bit, RGB as 24-bit, RGBA as 32-bit.
        ASSERT_EQ(loaded.GetPixelBits(), format);
        EXPECT_EQ(png.GetTexts(), (CPng::TextMap{{"Software", "vantrel"}}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // Grey surfaces compare single bytes; the wider formats go through PixelAt.
                if (format == ISurface::PIXEL_8) {
                    EXPECT_EQ(loaded.GetLine(y)[x], original.GetLine(y)[x]);
                    continue;
                }
                Bgra a = PixelAt(original, x, y), b = PixelAt(loaded, x, y);
                EXPECT_EQ(b.b, a.b);
                EXPECT_EQ(b.g, a.g);
                EXPECT_EQ(b.r, a.r);
                // Colour-only pixels carry no fourth byte in the file.
                EXPECT_EQ(b.a, format == ISurface::PIXEL_32 ? a.a : 255);
            }
    }
}

TEST_F(PngTest, SaveRefusesASurfaceWithoutPixelsAndSkipsBadKeys) {
    CSurface empty;
    CPng::CBuffer buffer(64);
    // Save returns true for a surface with no pixels and for a null pointer, and the buffer keeps
    // size 0.
    EXPECT_TRUE(png.Save(&empty, buffer, -1));
    EXPECT_TRUE(png.Save(nullptr, buffer, -1));
    EXPECT_EQ(buffer.Size(), 0u);

    CSurface s;
    ASSERT_FALSE(s.Init(1, 1, ISurface::PIXEL_24, 0));
    // An empty key and an 80-byte key break PNG's 1–79 byte keyword rule; Save skips them and
    // still succeeds, so only "ok" loads back.
    ASSERT_FALSE(
        png.Save(&s, buffer, -1, {{"", "empty key"}, {std::string(80, 'k'), "long"}, {"ok", "1"}}));
    CSurface loaded;
    ASSERT_FALSE(LoadBytes(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()),
                           &loaded));
    EXPECT_EQ(png.GetTexts(), (CPng::TextMap{{"ok", "1"}}));
}

}  // namespace
}  // namespace vantrel
