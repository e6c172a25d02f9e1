// The font chain of a message layer: a font file from the game data, a
// pre-rendered font, then an installed font, behind one renderer.
#include <gtest/gtest.h>

#include "file/file_factory.h"
#include "font_fixture.h"
#include "graphics/memory_surface.h"
#include "text/fontconfig_font.h"
#include "text/freetype_font.h"

namespace vantrel::test {
namespace {

class FontChainTest : public FontTest {
  protected:
    void SetUp() override {
        FontTest::SetUp();
        auto files = std::make_shared<CVantrelPackFileFactory>();
        m_freeType = std::make_shared<CFreeTypeFont>(files);
        m_installed = std::make_shared<CFontconfigFont>();
        m_renderer = std::make_unique<CFontRenderer>(
            CFontRenderer::FontList{m_freeType, m_installed}, std::make_shared<CSurfaceFactory>());
        m_renderer->setCharset(0);
        copyFont(gothicFile(), "fonts/gothic.ttf");
        m_dir.write("fonts/readme.txt", "not a font\n");
    }

    std::shared_ptr<CFreeTypeFont> m_freeType;
    std::shared_ptr<CFontconfigFont> m_installed;
    std::unique_ptr<CFontRenderer> m_renderer;
};

std::vector<uint32_t> pixelsOf(const CFontRenderer::CClippedSurface& cell) {
    std::vector<uint32_t> out;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x) out.push_back(cellPixel(cell, x, y));
    return out;
}

TEST_F(FontChainTest, FontFileOrInstalledFont) {
    // A face naming a font file of the game data: FreeType on that file.
    ASSERT_FALSE(m_renderer->setFont("fonts/gothic.ttf", 128, 24, false, false, false, false));
    EXPECT_EQ(m_renderer->getCurrentFont(), m_freeType);
    m_renderer->setShadow(true);
    m_renderer->setOutline(true);
    const auto fromFile = m_renderer->renderGlyph(0x82A0, 0xFFFFFF, 0x000000, 0x3050A0);
    ASSERT_FALSE(fromFile.empty());

    // "ＭＳ ゴシック" names no file: the installed Japanese Gothic face, which
    // is the same font here, so the cell comes out the same.
    ASSERT_FALSE(m_renderer->setFont("ＭＳ ゴシック", 128, 24, false, false, false, false));
    EXPECT_EQ(m_renderer->getCurrentFont(), m_installed);
    const auto installed = m_renderer->renderGlyph(0x82A0, 0xFFFFFF, 0x000000, 0x3050A0);
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(installed.width, fromFile.width);
    EXPECT_EQ(installed.height, 27);
    EXPECT_EQ(pixelsOf(installed), pixelsOf(fromFile));
    EXPECT_EQ(CFontRenderer::glyphCacheSize(), 2u);  // different faces, different entries

    // A game file that is not a font is passed over.
    ASSERT_FALSE(m_renderer->setFont("fonts/readme.txt", 128, 24, false, false, false, false));
    EXPECT_EQ(m_renderer->getCurrentFont(), m_installed);
}

TEST_F(FontChainTest, SpacesAndUnderlineWithAnInstalledFont) {
    ASSERT_FALSE(m_renderer->setFont("ＭＳ ゴシック", 128, 24, false, false, false, false));
    // A plain space: transparent, as wide as its advance.
    const auto space = m_renderer->renderGlyph(0x8140, 0xFF0000, 0, 0);
    ASSERT_FALSE(space.empty());
    EXPECT_EQ(space.width, m_installed->getFullWidthSpaceAdvance());
    for (uint32_t p : pixelsOf(space)) ASSERT_EQ(p, 0u);

    // Underlined: the font's underline rows, opaque, across the whole cell.
    ASSERT_FALSE(m_renderer->setFont("ＭＳ ゴシック", 128, 24, false, false, true, false));
    const auto underlined = m_renderer->renderGlyph(0x20, 0xFF0000, 0, 0);
    ASSERT_FALSE(underlined.empty());
    EXPECT_EQ(underlined.width, m_installed->getSpaceAdvance());
    const int row = m_installed->getUnderscorePosition();
    for (int x = 0; x < underlined.width; ++x) {
        EXPECT_EQ(cellPixel(underlined, x, row), 0xFFFF0000u);
        EXPECT_EQ(cellPixel(underlined, x, row - 1), 0u);
    }

    // Decoding under both character sets.
    EXPECT_EQ(m_renderer->getCharCode("\x82\xA0"), 0x82A0);
    m_renderer->setCharset(2);
    EXPECT_EQ(m_renderer->getCharCode("\xE3\x81\x82"), 0x3042);
    EXPECT_FALSE(m_renderer->renderGlyph(0x3042, 0xFF0000, 0, 0).empty());
}

}  // namespace
}  // namespace vantrel::test
