// JPEG decoding with and without an alpha plane, and Photoshop composites.
#include <gtest/gtest.h>

#include <cstdlib>

#include "file/file.h"
#include "fixtures.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/psd_loader.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::PixelAt;

// 16x16 colour image: four 8x8 blocks of flat colour (r, g, b).
std::vector<uint8_t> FourBlocks() {
    const uint8_t colours[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {128, 128, 128}};
    std::vector<uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The block index is (y/8)*2 + x/8: top-left red, top-right green, bottom-left blue,
            // bottom-right grey. Pixel (3,12) is in the blue block.
            const uint8_t* c = colours[(y / 8) * 2 + x / 8];
            px.insert(px.end(), c, c + 3);
        }
    return px;
}

std::vector<uint8_t> GreyBlocks(uint8_t top, uint8_t bottom) {
    std::vector<uint8_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = y < 8 ? top : bottom;
    return px;
}

// A tolerance of 6 levels absorbs JPEG loss at the default quality of 95.
bool Near(int a, int b) {
    return std::abs(a - b) <= 6;
}

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(Jpeg, ColourDecodesToBgrxAndGreyToOneByte) {
    CJpg jpg;
    const std::string colour = test::MakeJpeg(16, 16, 3, FourBlocks());
    CSurface s;
    // Decode returns false on success; null alpha data of length 0 means no alpha plane.
    ASSERT_FALSE(jpg.Decode(&s, Bytes(colour), colour.size(), nullptr, 0));
    // Although reported as PIXEL_24, pixels are read with PixelAt's 4-byte stride: B, G, R plus a
    // fourth byte that must be 255.
    ASSERT_EQ(s.GetPixelBits(), ISurface::PIXEL_24);
    ASSERT_EQ(s.GetWidth(), 16);
    auto red = PixelAt(s, 3, 3), blue = PixelAt(s, 3, 12);
    EXPECT_TRUE(Near(red.r, 250) && Near(red.g, 10) && Near(red.b, 10)) << red.r << " " << red.b;
    EXPECT_TRUE(Near(blue.b, 250) && Near(blue.r, 10)) << blue.b;
    EXPECT_EQ(red.a, 255);
    EXPECT_EQ(blue.a, 255);

    const std::string grey = test::MakeJpeg(16, 16, 1, GreyBlocks(30, 220));
    CSurface g;
    ASSERT_FALSE(jpg.Decode(&g, Bytes(grey), grey.size(), nullptr, 0));
    // A grey JPEG decodes to one byte per pixel, so GetLine(2)[2] is pixel (2,2), inside the top
    // block of 30.
    ASSERT_EQ(g.GetPixelBits(), ISurface::PIXEL_8);
    EXPECT_TRUE(Near(g.GetLine(2)[2], 30));
    EXPECT_TRUE(Near(g.GetLine(13)[2], 220));
}

TEST(Jpeg, GreyPlaneBecomesTheAlphaChannel) {
    CJpg jpg;
    const std::string colour = test::MakeJpeg(16, 16, 3, FourBlocks());
    const std::string alpha = test::MakeJpeg(16, 16, 1, GreyBlocks(255, 64));
    CSurface s;
    // A colour JPEG plus a grey JPEG of the same size yields a 32-bit surface.
    ASSERT_FALSE(jpg.Decode(&s, Bytes(colour), colour.size(), Bytes(alpha), alpha.size()));
    ASSERT_EQ(s.GetPixelBits(), ISurface::PIXEL_32);
    // (4,4) lies in the top alpha half of 255, (12,12) in the bottom half of 64, and (12,4) in the
    // top-right green block.
    EXPECT_TRUE(Near(PixelAt(s, 4, 4).a, 255));
    EXPECT_TRUE(Near(PixelAt(s, 12, 12).a, 64));
    EXPECT_TRUE(Near(PixelAt(s, 12, 4).g, 250));
    // The buffer is reused by a second, smaller decode.
    const std::string small = test::MakeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 90));
    const std::string smallAlpha = test::MakeJpeg(8, 8, 1, std::vector<uint8_t>(64, 100));
    // The 8x8 decode goes into the surface still holding the 16x16 result.
    ASSERT_FALSE(jpg.Decode(&s, Bytes(small), small.size(), Bytes(smallAlpha), smallAlpha.size()));
    EXPECT_TRUE(Near(PixelAt(s, 7, 7).a, 100));
}

TEST(Jpeg, AlphaPlaneCombinationsThatFail) {
    CJpg jpg;
    const std::string colour = test::MakeJpeg(16, 16, 3, FourBlocks());
    const std::string grey = test::MakeJpeg(16, 16, 1, GreyBlocks(1, 2));
    const std::string otherSize = test::MakeJpeg(8, 16, 1, std::vector<uint8_t>(8 * 16, 5));
    struct Case {
        const char* name;
        const std::string& main;
        const std::string& alpha;
    } cases[] = {
        {"alpha of another size", colour, otherSize},
        {"colour image as alpha", colour, colour},
        {"grey image given alpha", grey, grey},
    };
    for (const Case& c : cases) {
        CSurface s;
        // Each case must fail: the alpha is of another size, has three components, or the main
        // image is itself grey.
        EXPECT_TRUE(jpg.Decode(&s, Bytes(c.main), c.main.size(), Bytes(c.alpha), c.alpha.size()))
            << c.name;
    }
    CSurface s;
    // A null surface fails, and 1 byte is too short for any JPEG.
    EXPECT_TRUE(jpg.Decode(nullptr, Bytes(colour), colour.size(), nullptr, 0));
    EXPECT_TRUE(jpg.Decode(&s, Bytes(colour), 1, nullptr, 0));
}

class Psd : public ::testing::TestWithParam<int> {
  protected:
    // file.open returns false on success. Load returns the loader's result, true on failure.
    bool Load(const std::string& bytes, ISurface* surface) {
        CFile file;
        EXPECT_FALSE(file.open(dir.write("x.psd", bytes).string()));
        return loader.Load(surface, file);
    }
    test::TempDir dir;
    CPsdLoader loader;
};

TEST_P(Psd, ChannelOrderAndOpaqueColour) {
    // 3x2, planes r, g, b.
    std::vector<std::vector<uint8_t>> planes = {
        {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}, {100, 100, 100, 100, 100, 7}};
    CSurface s;
    // GetParam() is 0 for raw and 1 for PackBits. Three planes give a PIXEL_24 surface whose
    // fourth byte is 255.
    ASSERT_FALSE(Load(test::MakePsd(3, 2, planes, GetParam()), &s));
    ASSERT_EQ(s.GetPixelBits(), ISurface::PIXEL_24);
    // Pixel (2,1) is plane index 1*3+2 = 5: r 6, g 60, b 7.
    auto p = PixelAt(s, 2, 1);
    EXPECT_EQ(p.r, 6);
    EXPECT_EQ(p.g, 60);
    EXPECT_EQ(p.b, 7);
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(PixelAt(s, 1, 0).r, 2);
}

TEST_P(Psd, WhiteMatteIsRemovedFromPartlyTransparentPixels) {
    // Pixels: alpha 128 with red 255 and 0; alpha 255; alpha 0.
    std::vector<std::vector<uint8_t>> planes = {
        {255, 0, 40, 40}, {192, 192, 50, 50}, {0, 255, 60, 60}, {128, 128, 255, 0}};
    CSurface s;
    ASSERT_FALSE(Load(test::MakePsd(4, 1, planes, GetParam()), &s));
    ASSERT_EQ(s.GetPixelBits(), ISurface::PIXEL_32);
    // At alpha 128 each colour becomes ((c - 255) * 256) / 128 + 255, clamped. Pixel b: red
    // (0-255)*2+255 = -255 gives 0, and blue 255 stays 255. At alpha 255 colours are unchanged; at
    // alpha 0 they stay as stored, with no division.
    auto a = PixelAt(s, 0, 0), b = PixelAt(s, 1, 0), opaque = PixelAt(s, 2, 0),
         clear = PixelAt(s, 3, 0);
    EXPECT_EQ(a.r, 255);  // (0 * 256) / 128 + 255
    EXPECT_EQ(a.g, 129);  // (-63 * 256) / 128 + 255
    EXPECT_EQ(a.b, 0);    // -255 clamped
    EXPECT_EQ(a.a, 128);
    EXPECT_EQ(b.r, 0);
    EXPECT_EQ(b.b, 255);
    EXPECT_EQ((std::vector<int>{opaque.r, opaque.g, opaque.b, opaque.a}),
              (std::vector<int>{40, 50, 60, 255}));
    EXPECT_EQ((std::vector<int>{clear.r, clear.g, clear.b, clear.a}),
              (std::vector<int>{40, 50, 60, 0}));
}

TEST_P(Psd, AllZeroAlphaMeansOpaque) {
    // An alpha plane that is zero everywhere gives alpha 255 with the colours left as stored.
    std::vector<std::vector<uint8_t>> planes = {{200, 1}, {100, 2}, {50, 3}, {0, 0}};
    CSurface s;
    ASSERT_FALSE(Load(test::MakePsd(2, 1, planes, GetParam()), &s));
    auto p = PixelAt(s, 0, 0);
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{200, 100, 50, 255}));
}

TEST_P(Psd, LongRowsAndRuns) {
    // 300 pixels wide: runs and literals longer than one packet.
    const int w = 300;
    std::vector<uint8_t> r(w), g(w), b(w);
    for (int x = 0; x < w; ++x) {
        // r has 200 equal bytes, more than one 128-byte run packet. g never repeats a neighbour,
        // so it packs as literals of 128, 128 and 44. b has runs of 50.
        r[size_t(x)] = uint8_t(x < 200 ? 9 : x);
        g[size_t(x)] = uint8_t(x * 3);
        b[size_t(x)] = uint8_t(x / 50);
    }
    CSurface s;
    ASSERT_FALSE(Load(test::MakePsd(w, 1, {r, g, b}, GetParam()), &s));
    // The positions sit on and next to the packet boundaries.
    for (int x : {0, 128, 199, 200, 257, 299}) {
        auto p = PixelAt(s, x, 0);
        EXPECT_EQ(p.r, r[size_t(x)]) << x;
        EXPECT_EQ(p.g, g[size_t(x)]) << x;
        EXPECT_EQ(p.b, b[size_t(x)]) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(RawAndPackBits, Psd, ::testing::Values(0, 1));

TEST(PsdPackBits, OutputBeyondTheRowIsDropped) {
    test::TempDir dir;
    // 2x2 grey-ish image with rows that each unpack to more than two bytes.
    std::string s = test::MakePsd(2, 2, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}, 0);
    // Drops the 12 raw bytes (3 planes x 4 pixels); the last byte left is the low byte of the
    // compression field, set to 1.
    s.resize(s.size() - 12);
    s[s.size() - 1] = 1;                           // compression: PackBits
    const uint8_t row[] = {0xFC, 7, 2, 8, 9, 10};  // run of 5 sevens, literal 8 9 10
    // Six table entries, 3 planes x 2 rows, each giving a row length of 6.
    for (int i = 0; i < 6; ++i) {
        s.push_back(0);
        s.push_back(char(sizeof row));
    }
    for (int i = 0; i < 6; ++i) s.append(reinterpret_cast<const char*>(row), sizeof row);
    CFile file;
    ASSERT_FALSE(file.open(dir.write("x.psd", s).string()));
    CSurface surface;
    CPsdLoader loader;
    ASSERT_FALSE(loader.Load(&surface, file));
    // Each row unpacks to 8 bytes but keeps only its first two, 7 and 7, so pixel (1,1) reads 7 in
    // every channel.
    EXPECT_EQ(PixelAt(surface, 1, 1).r, 7);
    EXPECT_EQ(PixelAt(surface, 1, 1).b, 7);
}

}  // namespace
}  // namespace vantrel
