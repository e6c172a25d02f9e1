// Broken, truncated, lying and oversized image files fail cleanly.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>

#include "file/file.h"
#include "file/file_factory.h"
#include "fixtures.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::CCountingSurface;

// SetUp registers PNG, JPEG and PSD loaders. Each test writes byte strings into a temporary folder
// and loads them through the registry. Load returns true when loading fails, so EXPECT_TRUE marks
// an expected refusal.
class BadInput : public ::testing::Test {
  protected:
    void SetUp() override {
        loaders.AddLoader(std::make_shared<CPng>());
        loaders.AddLoader(std::make_shared<CJpg>());
        loaders.AddLoader(std::make_shared<CPsdLoader>());
    }
    // LoadFile of `bytes` stored under `name`; true on failure.
    bool Load(const std::string& name, const std::string& bytes, ISurface* surface) {
        return loaders.LoadFile(surface, dir.write(name, bytes).string());
    }

    // A 32x32 RGBA image whose bytes are x*y+3 cut to a byte, so the rows differ and the
    // compressed data is not trivial.
    static std::string ValidPng() {
        test::PngFixture fixture;
        fixture.width = 32;
        fixture.height = 32;
        fixture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < 32; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < 32 * 4; ++x) row.push_back(uint8_t(x * y + 3));
            fixture.rows.push_back(row);
        }
        return test::MakePng(fixture);
    }
    static std::string ValidJpeg() {
        std::vector<uint8_t> px;
        for (int i = 0; i < 32 * 32 * 3; ++i) px.push_back(uint8_t(i * 7));
        return test::MakeJpeg(32, 32, 3, px);
    }
    // Four 16x16 planes with each byte i/5, so every 16-byte row holds runs of up to five equal
    // bytes for PackBits. The fourth plane makes the file carry alpha.
    static std::string ValidPsd(int compression) {
        std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(16 * 16));
        for (auto& p : planes)
            for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i / 5);
        return test::MakePsd(16, 16, planes, compression);
    }
    // Offset of the first JPEG SOF0 marker's height field.
    static size_t SofHeight(const std::string& jpeg) {
        // SOF0 is FF C0, followed by a 2-byte length and a 1-byte precision. Height therefore sits
        // 5 bytes past the marker, width at +7 and the component count at +9, used below as
        // SofHeight()+2 and +4.
        size_t at = jpeg.find("\xFF\xC0");
        return at + 5;
    }

    test::TempDir dir;
    CGraphicLoaders loaders{std::make_shared<CFileFactory>()};
};

TEST_F(BadInput, TruncatedFilesFail) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"t.png", ValidPng()},
                 {"t.jpg", ValidJpeg()},
                 {"t.psd", ValidPsd(0)},
                 {"r.psd", ValidPsd(1)}};
    for (const Case& c : cases) {
        // E.g. a 1000-byte file is cut to 20, 300, 600 and 950 bytes.
        for (double part : {0.02, 0.3, 0.6, 0.95}) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(part));
            CSurface s;
            EXPECT_TRUE(Load(c.name, c.bytes.substr(0, size_t(double(c.bytes.size()) * part)), &s));
        }
        // The uncut bytes must load, so the failures above come from the cut alone.
        CSurface whole;
        EXPECT_FALSE(Load(c.name, c.bytes, &whole)) << c.name;
    }
}

TEST_F(BadInput, DecodeThatFailsHalfwayLeavesClearedPixels) {
    // Cut inside the image data: the surface was made, then the rows ran out.
    for (auto [name, bytes] : {std::pair{"half.png", ValidPng()}, {"half.jpg", ValidJpeg()}}) {
        CSurface s;
        // Six tenths of the file reaches past the header into the image data.
        ASSERT_TRUE(Load(name, bytes.substr(0, bytes.size() * 6 / 10), &s));
        ASSERT_TRUE(s.HasPixels()) << name;
        size_t nonZero = 0;
        // Every byte up to the pitch of each line must be zero, not just the visible pixels.
        for (int y = 0; y < s.GetHeight(); ++y)
            for (int i = 0; i < s.GetPitch(); ++i) nonZero += s.GetLine(y)[i] != 0;
        EXPECT_EQ(nonZero, 0u) << name;
    }
}

TEST_F(BadInput, CorruptedHeadersAndDataFail) {
    std::string png = ValidPng();
    // Ten bytes past the chunk type lands inside the compressed data.
    png[png.find("IDAT") + 10] ^= 0x55;  // data no longer matches its CRC
    std::string pngDepth = ValidPng();
    // Offset 24 is the IHDR bit-depth byte: 8-byte signature, 4-byte length, "IHDR" at 12, width
    // at 16, height at 20.
    pngDepth[24] = 3;  // RGBA at 3 bits per sample
    std::string jpeg = ValidJpeg();
    jpeg[SofHeight(jpeg) + 4] = 0;  // zero components
    std::string jpegMarkers = ValidJpeg();
    // Bytes 20 to 199 become 0xFF, so the markers and tables after the start of the stream turn
    // into fill bytes.
    for (size_t i = 20; i < 200; ++i) jpegMarkers[i] = char(0xFF);
    std::string psdDepth = ValidPsd(0);
    // Offset 22 is the depth field from MakePsd's layout, set here to 16 bits.
    test::PutBig16(psdDepth, 22, 16);
    std::string psdMode = ValidPsd(0);
    test::PutBig16(psdMode, 24, 4);  // CMYK
    std::string psdMethod = ValidPsd(0);
    test::PutBig16(psdMethod, 26 + 4 + 4 + 4 + 4, 2);  // ZIP
    std::string psdSection = ValidPsd(0);
    // Offset 30 is the image-resources length.
    test::PutBig32(psdSection, 26 + 4, 0x7FFFFFF0);  // image resources past the end
    struct Case {
        const char* name;
        const std::string& bytes;
    } cases[] = {{"crc.png", png},        {"depth.png", pngDepth},
                 {"comp.jpg", jpeg},      {"markers.jpg", jpegMarkers},
                 {"depth.psd", psdDepth}, {"mode.psd", psdMode},
                 {"zip.psd", psdMethod},  {"section.psd", psdSection}};
    for (const Case& c : cases) {
        CSurface s;
        EXPECT_TRUE(Load(c.name, c.bytes, &s)) << c.name;
    }
}

TEST_F(BadInput, PackBitsRowTableThatLies) {
    const std::string valid = ValidPsd(1);
    // The row-length table starts at 44, right after the compression field. ValidPsd(1) has 4
    // planes x 16 rows = 64 two-byte entries, so entry 63 sits at table + 126.
    const size_t table = 26 + 4 + 8 + 4 + 2;
    std::string tooLong = valid;
    test::PutBig16(tooLong, table + 2 * 63, 0xFFFF);  // last row runs far past the data
    std::string allLong = valid;
    for (size_t i = 0; i < 64; ++i) test::PutBig16(allLong, table + 2 * i, 60000);
    std::string zeros = valid;
    for (size_t i = 0; i < 64; ++i) test::PutBig16(zeros, table + 2 * i, 0);
    CSurface a, b, c;
    EXPECT_TRUE(Load("long.psd", tooLong, &a));
    EXPECT_TRUE(Load("all.psd", allLong, &b));
    // Rows of length zero are empty rows: the file still decodes (to black).
    EXPECT_FALSE(Load("zero.psd", zeros, &c));
    // Rows that lie short unpack only what they are given.
    std::string shortRows = valid;
    // Each row gets one byte, enough for a packet header and nothing more.
    for (size_t i = 0; i < 64; ++i) test::PutBig16(shortRows, table + 2 * i, 1);
    CSurface d;
    EXPECT_FALSE(Load("short.psd", shortRows, &d));
}

TEST_F(BadInput, OversizedHeadersAreRefusedBeforeAllocating) {
    std::string pngWide = ValidPng();
    // IHDR width at 16 and height at 20; 16385 is one past the 16384 that the case below keeps
    // within the limit.
    test::PutBig32(pngWide, 16, 16385);
    std::string pngTall = ValidPng();
    test::PutBig32(pngTall, 20, 100000);
    // Within the limit, but far more rows than the file could hold.
    std::string pngHuge = ValidPng();
    test::PutBig32(pngHuge, 16, 16384);
    test::PutBig32(pngHuge, 20, 16384);
    std::string jpegWide = ValidJpeg();
    // SofHeight()+2 is the SOF width field.
    test::PutBig16(jpegWide, SofHeight(jpegWide) + 2, 20000);
    std::string jpegTall = ValidJpeg();
    test::PutBig16(jpegTall, SofHeight(jpegTall), 16385);
    std::string psdWide = ValidPsd(0);
    test::PutBig32(psdWide, 18, 16385);
    std::string psdTall = ValidPsd(1);
    // PSD height sits at 14 and width at 18.
    test::PutBig32(psdTall, 14, 0x7FFFFFFF);
    std::string psdHuge = ValidPsd(1);
    test::PutBig32(psdHuge, 14, 16384);
    test::PutBig32(psdHuge, 18, 16384);
    struct Case {
        const char* name;
        std::string& bytes;
    } cases[] = {{"w.png", pngWide},  {"t.png", pngTall}, {"h.png", pngHuge}, {"w.jpg", jpegWide},
                 {"t.jpg", jpegTall}, {"w.psd", psdWide}, {"t.psd", psdTall}, {"h.psd", psdHuge}};
    for (const Case& c : cases) {
        // The PNG header checksum is made right again so that only the size is wrong.
        if (std::string(c.name).find(".png") != std::string::npos) {
            // The IHDR CRC covers the chunk type and 13 data bytes: 17 bytes from offset 12,
            // stored at 29.
            uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.bytes.data() + 12), 17);
            test::PutBig32(c.bytes, 29, uint32_t(crc));
        }
        CCountingSurface s;
        EXPECT_TRUE(Load(c.name, c.bytes, &s)) << c.name;
        // Zero Init calls means the size was refused before any surface was allocated.
        EXPECT_EQ(s.inits, 0) << c.name;
    }
}

TEST_F(BadInput, RandomlyDamagedFilesNeverCrash) {
    std::mt19937 random(12345);
    const std::string sources[] = {ValidPng(), ValidJpeg(), ValidPsd(0), ValidPsd(1)};
    const char* names[] = {"f.png", "f.jpg", "f.psd", "g.psd"};
    // round % 4 cycles through the four sources, 100 rounds each. The fixed seed 12345 makes any
    // failure repeatable.
    for (int round = 0; round < 400; ++round) {
        const size_t which = size_t(round) % 4;
        std::string bytes = sources[which];
        // One to eight random bytes are overwritten, and one round in four is also truncated below
        // its original length.
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = char(random());
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        CSurface s;
        Load(names[which], bytes, &s);  // either result is fine; no crash, no leak
    }
}

}  // namespace
}  // namespace vantrel
