// Pre-rendered fonts built by vantrel-rft from the installed IPA Gothic font:
// each version's glyphs, information entry and space rules, the chain that
// picks them between a font file and an installed font, and bad files.
#include "text/rendered_font.h"

#include <gtest/gtest.h>

#include "file/file_factory.h"
#include "font_fixture.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "graphics/memory_surface.h"
#include "support/process_runner.h"
#include "text/fontconfig_font.h"
#include "text/freetype_font.h"
#include "text/rendered_font_file.h"

namespace vantrel::test {
namespace {

class RenderedFontTest : public FontTest {
  protected:
    void SetUp() override {
        FontTest::SetUp();
        CRenderedFontFile::forgetCharsets();
        m_loaders = std::make_shared<CGraphicLoaders>(m_files);
        m_loaders->AddLoader(std::make_shared<CPng>());
        m_loaders->AddLoader(std::make_shared<CJpg>());
        m_loaders->AddLoader(std::make_shared<CPsdLoader>());
        m_font = std::make_shared<CRenderedFont>(m_loaders, m_files);
    }
    // Runs vantrel-rft in the game folder; its output is the test's failure text.
    void runRftTool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), builtProgram("vantrel-rft"));
        const ProcessResult run = runProcess(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        CPackFile::clearCache();
    }
    // The glyph the font file gives, as the whole-cell image vantrel-rft stores.
    std::vector<uint8_t> expectedCell(uint16_t code, int charset, uint8_t size) {
        CFreeTypeFont font(std::make_shared<CFileFactory>());
        font.setCharset(charset);
        EXPECT_FALSE(font.create(gothicFile(), 128, size, false, false));
        CGlyphBitmap g;
        EXPECT_FALSE(font.getGlyph(code, g));
        std::vector<uint8_t> cell(size_t(g.advance) * g.cellHeight, 0);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                cell[size_t(g.yOffset + y) * g.advance + g.xOffset + x] =
                    g.pixels[long(y) * g.pitch + x];
        return cell;
    }
    static std::vector<uint8_t> coverageOf(const CGlyphBitmap& g) {
        std::vector<uint8_t> out;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                out.push_back(
                    g.pixels[long(y) * g.pitch + x * g.bytesPerPixel + (g.bytesPerPixel - 1)]);
        return out;
    }

    std::shared_ptr<CFileFactory> m_files = std::make_shared<CVantrelPackFileFactory>();
    std::shared_ptr<CGraphicLoaders> m_loaders;
    std::shared_ptr<CRenderedFont> m_font;
};

TEST_F(RenderedFontTest, VersionsOneToThree) {
    const std::string font = gothicFile();
    runRftTool(
        {"-version", "1", "-range", "41-41", "-range", "82A0-82A0", font, "24", "g1_24.rft"});
    runRftTool(
        {"-version", "2", "-color", "FF8000", "-range", "82A0-82A0", font, "24", "g2_24.rft"});
    runRftTool({"-version", "3", "-range", "82A0-82A0", font, "24", "g3_24.rft"});
    runRftTool({"-version", "3", "-charset", "utf8", "-color", "00FF00", "-range", "3042-3042",
                font, "24", "g3u_24.rft"});
    const std::vector<uint8_t> hiragana = expectedCell(0x82A0, 0, 24);
    CGlyphBitmap glyph;

    // rft1: 8-bit coverage, whole cells, no line metrics.
    m_font->setCharset(0);
    ASSERT_FALSE(m_font->create("g1", 128, 24, false, false));
    EXPECT_EQ(m_font->getFileName(), "g1_24.rft");
    EXPECT_FALSE(m_font->isColor());
    EXPECT_EQ(m_font->getUnderscoreSize(), 0);
    ASSERT_FALSE(m_font->getGlyph(0x82A0, glyph));
    EXPECT_EQ(glyph.bytesPerPixel, 1);
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.xOffset, 0);
    EXPECT_EQ(glyph.advance, glyph.width);
    EXPECT_EQ(coverageOf(glyph), hiragana);
    ASSERT_FALSE(m_font->getGlyph('A', glyph));
    EXPECT_EQ(coverageOf(glyph), expectedCell('A', 0, 24));
    EXPECT_TRUE(m_font->getGlyph('B', glyph));  // not stored: no glyph

    // rft2: colour glyphs in the colour given, coverage as alpha.
    ASSERT_FALSE(m_font->create("g2", 128, 24, false, false));
    EXPECT_TRUE(m_font->isColor());
    ASSERT_FALSE(m_font->getGlyph(0x82A0, glyph));
    EXPECT_EQ(glyph.bytesPerPixel, 4);
    EXPECT_EQ(glyph.pitch, 4 * glyph.width);
    EXPECT_EQ(coverageOf(glyph), hiragana);
    EXPECT_EQ(glyph.pixels[0], 0x00);  // B, G, R of FF8000
    EXPECT_EQ(glyph.pixels[1], 0x80);
    EXPECT_EQ(glyph.pixels[2], 0xFF);

    // rft3: line metrics from the information entry, which match the font.
    CFreeTypeFont source(std::make_shared<CFileFactory>());
    ASSERT_FALSE(source.create(font, 128, 24, false, false));
    ASSERT_FALSE(m_font->create("g3", 128, 24, false, false));
    EXPECT_FALSE(m_font->isColor());
    EXPECT_EQ(m_font->getUnderscoreSize(), source.getUnderscoreSize());
    EXPECT_EQ(m_font->getUnderscorePosition(), source.getUnderscorePosition());
    EXPECT_EQ(m_font->getStrikeoutSize(), source.getStrikeoutSize());
    EXPECT_EQ(m_font->getStrikeoutPosition(), source.getStrikeoutPosition());
    EXPECT_GT(m_font->getUnderscoreSize(), 0);
    ASSERT_FALSE(m_font->getGlyph(0x82A0, glyph));
    EXPECT_EQ(coverageOf(glyph), hiragana);

    // rft3 with the UTF-8 table and colour glyphs.
    m_font->setCharset(2);
    ASSERT_FALSE(m_font->create("g3u", 128, 24, false, false));
    EXPECT_TRUE(m_font->isColor());
    ASSERT_FALSE(m_font->getGlyph(0x3042, glyph));
    EXPECT_EQ(glyph.bytesPerPixel, 4);
    EXPECT_EQ(coverageOf(glyph), hiragana);
    EXPECT_TRUE(m_font->getGlyph(0x82A0, glyph));

    // A size with no file is refused; the font keeps the file it had.
    EXPECT_TRUE(m_font->create("g3u", 128, 25, false, false));
    EXPECT_EQ(m_font->getFileName(), "g3u_24.rft");
}

TEST_F(RenderedFontTest, SpaceRules) {
    const std::string font = gothicFile();
    // Only 'A' stored: the spaces have no entry (0x20 never has one).
    runRftTool({"-version", "0", "-range", "41-41", font, "25", "s0_25.rft"});
    runRftTool({"-version", "1", "-range", "41-41", font, "25", "s1_25.rft"});
    runRftTool({"-version", "3", "-charset", "utf8", "-range", "41-41", font, "25", "su_25.rft"});
    runRftTool({"-version", "1", "-range", "8140-8140", font, "25", "sw_25.rft"});
    struct Case {
        const char* face;
        int charset;
        uint16_t code;
        int advance;  // -1: no glyph
    };
    const Case cases[] = {
        {"s0", 0, 0x20, 13},    // (25 + 1) / 2
        {"s0", 0, 0x8140, 25},  // rft0 has no entry for it
        {"s1", 0, 0x8140, 25},  // an empty entry counts as none
        {"s1", 0, 0x3000, 25}, {"s1", 0, 0x8141, -1}, {"su", 2, 0x20, 13},
        {"su", 2, 0x3000, 25}, {"su", 2, 0x8140, -1},  // under UTF-8 that is a kanji
        {"sw", 0, 0x8140, -2},  // stored: the font's own full-width space cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << std::hex << c.code);
        m_font->setCharset(c.charset);
        ASSERT_FALSE(m_font->create(c.face, 128, 25, false, false));
        CGlyphBitmap glyph;
        const bool none = m_font->getGlyph(c.code, glyph);
        if (c.advance == -1) {
            EXPECT_TRUE(none);
            continue;
        }
        ASSERT_FALSE(none);
        EXPECT_EQ(glyph.cellHeight, 25);
        if (c.advance == -2) {
            EXPECT_EQ(glyph.width, glyph.advance);
            EXPECT_GT(glyph.advance, 20);
            continue;
        }
        EXPECT_EQ(glyph.advance, c.advance);
        EXPECT_EQ(glyph.width, 0);
    }
}

TEST_F(RenderedFontTest, ChainOrderAndBadFiles) {
    copyFont(gothicFile(), "fonts/gothic.ttf");
    runRftTool({"-version", "3", "-range", "82A0-82A0", gothicFile(), "24", "pre_24.rft"});
    m_dir.write("bad_24.rft", "rft1 this is no font");
    m_dir.write("notpng_24.rft", buildRft("rft1", false, {{'A', "not an image at all"}}));
    auto freeType = std::make_shared<CFreeTypeFont>(m_files);
    auto installed = std::make_shared<CFontconfigFont>();
    CFontRenderer renderer({freeType, m_font, installed}, std::make_shared<CSurfaceFactory>());
    renderer.setCharset(0);

    ASSERT_FALSE(renderer.setFont("fonts/gothic.ttf", 128, 24, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), freeType);
    ASSERT_FALSE(renderer.setFont("pre", 128, 24, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), m_font);
    const auto cell = renderer.renderGlyph(0x82A0, 0xFFFFFF, 0, 0);
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.height, 24);
    EXPECT_TRUE(renderer.renderGlyph(0x82A2, 0xFFFFFF, 0, 0).empty());  // not in the file
    // Another size of the same face has no file: the installed font.
    ASSERT_FALSE(renderer.setFont("pre", 128, 30, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), installed);
    ASSERT_FALSE(renderer.setFont("ＭＳ ゴシック", 128, 24, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), installed);

    // An unreadable ".rft" is refused, so the installed font of that name is used.
    ASSERT_FALSE(renderer.setFont("bad", 128, 24, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), installed);
    // A readable one whose glyph entry is no image: no glyph, no crash.
    ASSERT_FALSE(renderer.setFont("notpng", 128, 24, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), m_font);
    EXPECT_TRUE(renderer.renderGlyph('A', 0xFFFFFF, 0, 0).empty());
}

// Glyph images of the other kind than the font's: converted, never read
// past their pixels.
TEST_F(RenderedFontTest, MismatchedImageKinds) {
    auto png = [](int pixelBits, std::initializer_list<uint32_t> values) {
        CSurface surface;
        EXPECT_FALSE(surface.Init(int(values.size()), 1, pixelBits, 0));
        int x = 0;
        for (uint32_t v : values) {
            uint8_t* p = surface.GetLine(0) + x++ * surface.GetBytesPerPixel();
            if (pixelBits == ISurface::PIXEL_8)
                p[0] = uint8_t(v);
            else
                for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
        }
        CPng codec;
        CPng::CBuffer buffer(256);
        EXPECT_FALSE(codec.Save(&surface, buffer, -1));
        return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
    };
    const std::string grey = png(ISurface::PIXEL_8, {0x00, 0x80});
    const std::string rgba = png(ISurface::PIXEL_32, {0x40302010, 0xFF000000});
    const std::string rgb = png(ISurface::PIXEL_24, {0x00306090, 0x00FFFFFF});
    m_dir.write("k1_16.rft", buildRft("rft1", false, {{'G', grey}, {'A', rgba}, {'C', rgb}}));
    m_dir.write("k2_16.rft", buildRft("rft2", false, {{'G', grey}, {'A', rgba}, {'C', rgb}}));
    struct Case {
        const char* face;
        uint16_t code;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"k1", 'G', {0x00, 0x80}},
        {"k1", 'A', {0x40, 0xFF}},  // the alpha
        {"k1", 'C', {0x60, 0xFF}},  // the mean of B, G, R
        {"k2", 'A', {0x10, 0x20, 0x30, 0x40, 0x00, 0x00, 0x00, 0xFF}},
        {"k2", 'C', {0x90, 0x60, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // opaque
        {"k2", 'G', {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x80}},  // white by coverage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.face << " " << char(c.code));
        ASSERT_FALSE(m_font->create(c.face, 128, 16, false, false));
        CGlyphBitmap glyph;
        ASSERT_FALSE(m_font->getGlyph(c.code, glyph));
        EXPECT_EQ(glyph.width, 2);
        EXPECT_EQ(glyph.rows, 1);
        EXPECT_EQ(
            std::vector<uint8_t>(glyph.pixels, glyph.pixels + glyph.width * glyph.bytesPerPixel),
            c.bytes);
    }
}

TEST_F(RenderedFontTest, ToolRefusesBadInput) {
    m_dir.write("text.ttf", "this is not a font");
    const std::vector<std::vector<std::string>> bad = {
        {"text.ttf", "24", "out.rft"},
        {"missing.ttf", "24", "out.rft"},
        {gothicFile(), "0", "out.rft"},
        {gothicFile(), "256", "out.rft"},
        {"-version", "4", gothicFile(), "24", "out.rft"},
        {"-charset", "utf8", "-version", "1", gothicFile(), "24", "out.rft"},
        {"-range", "9000-8000", gothicFile(), "24", "out.rft"},
        {gothicFile(), "24"},
    };
    for (std::vector<std::string> arguments : bad) {
        SCOPED_TRACE(arguments.front());
        arguments.insert(arguments.begin(), builtProgram("vantrel-rft"));
        const ProcessResult run = runProcess(arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find("vantrel-rft: "), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "out.rft"));
    }
}

}  // namespace
}  // namespace vantrel::test
