// Glyph cells: cell size, shadow / outline / body compositing, lines, the
// glyph cache and the atlas size buckets, with a font of fixed images.
#include <gtest/gtest.h>

#include "font_fixture.h"
#include "graphics/memory_surface.h"

namespace vantrel::test {
namespace {

constexpr uint32_t kRed = 0xFF0000;    // text
constexpr uint32_t kBlue = 0x0000FF;   // shadow
constexpr uint32_t kGreen = 0x00FF00;  // outline

class GlyphCellTest : public FontTest {
  protected:
    void SetUp() override {
        FontTest::SetUp();
        m_font = std::make_shared<CFixedFont>();
        m_renderer = std::make_unique<CFontRenderer>(CFontRenderer::FontList{m_font},
                                                     std::make_shared<CSurfaceFactory>());
    }
    // The fixed glyph: one row of coverage values at (xOffset, yOffset) in a
    // cell of advance x cellHeight.
    void setGlyph(std::vector<uint8_t> coverage, int xOffset, int yOffset, int advance,
                  int cellHeight) {
        m_font->pixels = std::move(coverage);
        CGlyphBitmap& g = m_font->glyph;
        g = CGlyphBitmap();
        g.pixels = m_font->pixels.empty() ? nullptr : m_font->pixels.data();
        g.width = int(m_font->pixels.size());
        g.rows = g.width ? 1 : 0;
        g.pitch = g.width;
        g.xOffset = xOffset;
        g.yOffset = yOffset;
        g.advance = advance;
        g.cellHeight = cellHeight;
    }
    CFontRenderer::CClippedSurface render(uint16_t code, bool shadow, bool outline,
                                          bool underline = false, bool strikeout = false) {
        EXPECT_FALSE(m_renderer->setFont("fixed", 128, 16, false, false, underline, strikeout));
        m_renderer->setShadow(shadow);
        m_renderer->setOutline(outline);
        return m_renderer->renderGlyph(code, kRed, kBlue, kGreen);
    }

    std::shared_ptr<CFixedFont> m_font;
    std::unique_ptr<CFontRenderer> m_renderer;
};

TEST_F(GlyphCellTest, ShadowOutlineAndBodyPixels) {
    // One fully covered pixel at the cell origin: the cell grows by one
    // pixel for the shadow and two for the outline.
    setGlyph({255}, 0, 0, 1, 1);
    const auto cell = render('A', true, true);
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.width, 4);
    EXPECT_EQ(cell.height, 4);
    // Shadow at (3, 3): blue 255 * 255 >> 8 = 254, then the outline pass
    // (mask 0 over a shadow) keeps 255/256 of it: 253, alpha 254.
    EXPECT_EQ(cellPixel(cell, 3, 3), 0xFE0000FDu);
    // Outline ring around the body at (1, 1): green 255 * 255 / 256 = 254.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
        EXPECT_EQ(cellPixel(cell, x, y), 0xFF00FE00u) << x << "," << y;
    EXPECT_EQ(cellPixel(cell, 1, 1), 0xFFFF0000u);  // body, opaque: the text colour
    EXPECT_EQ(cellPixel(cell, 3, 0), 0u);
    EXPECT_EQ(cellPixel(cell, 0, 3), 0u);
}

TEST_F(GlyphCellTest, PartialCoverageTable) {
    // Coverage 255 then 128 in one row at the cell origin.
    struct Case {
        bool shadow, outline;
        int width, height;
        std::vector<std::tuple<int, int, uint32_t>> pixels;
    };
    const Case cases[] = {
        // Plain: text colour with the coverage as alpha.
        {false, false, 2, 1, {{0, 0, 0xFFFF0000u}, {1, 0, 0x80FF0000u}}},
        // Shadow one pixel right and down, colour scaled by coverage; the
        // half-covered body pixel over nothing: 127 / (128 / 255.0) = 253.
        {true,
         false,
         3,
         2,
         {{1, 1, 0xFF0000FEu}, {2, 1, 0x8000007Fu}, {0, 0, 0xFFFF0000u}, {1, 0, 0x80FD0000u}}},
        // Outline alone: mask 128 right of the half-covered pixel; the
        // half-covered body pixel over outline 254: alpha 128 + 126,
        // red 127 / (254 / 255.0) = 127, green 126 / (254 / 255.0) = 126.
        {false,
         true,
         4,
         3,
         {{3, 1, 0x80007F00u}, {1, 1, 0xFFFF0000u}, {2, 1, 0xFE7F7E00u}, {0, 1, 0xFF00FE00u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shadow " << c.shadow << " outline " << c.outline);
        CFontRenderer::clearCaches();
        setGlyph({255, 128}, 0, 0, 2, 1);
        const auto cell = render('B', c.shadow, c.outline);
        ASSERT_FALSE(cell.empty());
        EXPECT_EQ(cell.width, c.width);
        EXPECT_EQ(cell.height, c.height);
        for (const auto& [x, y, value] : c.pixels)
            EXPECT_EQ(cellPixel(cell, x, y), value) << x << "," << y;
    }
}

TEST_F(GlyphCellTest, SpacesAndLines) {
    setGlyph({}, 0, 0, 6, 5);
    m_font->setLines(1, 3, 1, 1);

    // A plain space is transparent but keeps its advance.
    auto cell = render(0x20, false, false);
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.width, 6);
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x) EXPECT_EQ(cellPixel(cell, x, y), 0u);

    // Underlining a space draws the line across the whole cell.
    cell = render(0x20, false, false, true);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(cellPixel(cell, x, 3), 0xFFFF0000u);
        EXPECT_EQ(cellPixel(cell, x, 2), 0u);
    }

    // With an outline: body line one row down, outline rows above and below
    // it; the shadow line one further down, under the outline's lower row.
    cell = render(0x20, true, true, true);
    EXPECT_EQ(cell.height, 8);
    EXPECT_EQ(cellPixel(cell, 0, 4), 0xFFFF0000u);
    EXPECT_EQ(cellPixel(cell, 0, 3), 0xFF00FE00u);
    EXPECT_EQ(cellPixel(cell, 0, 5), 0xFF00FE00u);
    // Shadow line at row 6 (3 + 1 + 2), opaque blue, kept at 255/256 by the
    // outline pass where the mask is 0.
    EXPECT_EQ(cellPixel(cell, 8, 6), 0xFE0000FEu);
    EXPECT_EQ(cellPixel(cell, 0, 2), 0u);
    EXPECT_EQ(cellPixel(cell, 0, 7), 0u);

    // Strike-out and underline together, full width.
    cell = render(0x20, false, false, true, true);
    EXPECT_EQ(cellPixel(cell, 5, 1), 0xFFFF0000u);
    EXPECT_EQ(cellPixel(cell, 5, 3), 0xFFFF0000u);
}

TEST_F(GlyphCellTest, LinesOutsideTheCell) {
    setGlyph({}, 0, 0, 3, 4);
    struct Case {
        int position, size;
        std::vector<int> drawnRows;
    };
    const Case cases[] = {
        {-1, 3, {}},     // first row above the cell: not drawn at all
        {2, 5, {2, 3}},  // runs past the bottom: stops there
        {4, 1, {}},      // starts below the cell
        {0, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CFontRenderer::clearCaches();
        m_font->setLines(c.size, c.position, 0, 0);
        const auto cell = render(0x20, false, false, true);
        for (int y = 0; y < 4; ++y) {
            const bool drawn =
                std::find(c.drawnRows.begin(), c.drawnRows.end(), y) != c.drawnRows.end();
            EXPECT_EQ(cellPixel(cell, 1, y), drawn ? 0xFFFF0000u : 0u) << "row " << y;
        }
    }
}

TEST_F(GlyphCellTest, CacheKeys) {
    setGlyph({255}, 0, 0, 1, 1);
    ASSERT_FALSE(m_renderer->setFont("fixed", 128, 16, false, false, false, false));
    const auto red = m_renderer->renderGlyph('A', 0xFF0000, 0, 0);
    const auto blue = m_renderer->renderGlyph('A', 0x0000FF, 0, 0);
    EXPECT_EQ(CFontRenderer::glyphCacheSize(), 2u);
    EXPECT_EQ(m_font->calls, 2);
    EXPECT_NE(red.x, blue.x);
    EXPECT_EQ(cellPixel(red, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(cellPixel(blue, 0, 0), 0xFF0000FFu);

    // Asked again: the stored cell, without asking the font.
    const auto again = m_renderer->renderGlyph('A', 0xFF0000, 0, 0);
    EXPECT_EQ(m_font->calls, 2);
    EXPECT_EQ(again.surface, red.surface);
    EXPECT_EQ(again.x, red.x);

    // Shadow colour, style bits and size are part of the key.
    m_renderer->renderGlyph('A', 0xFF0000, 1, 0);
    m_renderer->setShadow(true);
    m_renderer->renderGlyph('A', 0xFF0000, 0, 0);
    m_renderer->setShadow(false);
    ASSERT_FALSE(m_renderer->setFont("fixed", 128, 17, false, false, false, false));
    m_renderer->renderGlyph('A', 0xFF0000, 0, 0);
    EXPECT_EQ(CFontRenderer::glyphCacheSize(), 5u);
    EXPECT_EQ(m_font->calls, 5);

    // No glyph: an empty cell, asked again each time, never cached.
    m_font->missing = 'M';
    EXPECT_TRUE(m_renderer->renderGlyph('M', 0, 0, 0).empty());
    EXPECT_TRUE(m_renderer->renderGlyph('M', 0, 0, 0).empty());
    EXPECT_EQ(m_font->calls, 7);
    // Code 0 never reaches the font.
    EXPECT_TRUE(m_renderer->renderGlyph(0, 0, 0, 0).empty());
    EXPECT_EQ(m_font->calls, 7);
    EXPECT_EQ(CFontRenderer::glyphCacheSize(), 5u);
}

TEST_F(GlyphCellTest, SetFontTrialOrderAndFailure) {
    auto second = std::make_shared<CFixedFont>();
    second->accepted = "other";
    CFontRenderer renderer({m_font, second}, std::make_shared<CSurfaceFactory>());
    EXPECT_TRUE(renderer.renderGlyph('A', 0, 0, 0).empty());  // no font yet

    EXPECT_FALSE(renderer.setFont("other", 128, 20, true, false, true, false));
    EXPECT_EQ(renderer.getCurrentFont(), second);
    EXPECT_FALSE(renderer.setFont("fixed", 128, 20, false, false, false, false));
    EXPECT_EQ(renderer.getCurrentFont(), m_font);

    // Nobody accepts: failure, the current font stays; face, size and style
    // bits are stored all the same.
    renderer.setShadow(true);
    EXPECT_TRUE(renderer.setFont("nobody", 128, 30, true, true, true, true));
    EXPECT_EQ(renderer.getCurrentFont(), m_font);
    EXPECT_EQ(renderer.getFace(), "nobody");
    EXPECT_EQ(renderer.getSize(), 30);
    EXPECT_EQ(renderer.getStyle(), 0x1F);
    renderer.setOutline(true);
    renderer.setShadow(false);
    EXPECT_EQ(renderer.getStyle(), 0x2F);

    // The character set reaches every font.
    renderer.setCharset(2);
    EXPECT_EQ(m_font->getCharset(), 2);
    EXPECT_EQ(second->getCharset(), 2);
}

TEST_F(GlyphCellTest, SizeBucketsSharePages) {
    setGlyph({255}, 0, 0, 5, 5);
    auto cellAt = [&](uint8_t size) {
        EXPECT_FALSE(m_renderer->setFont("fixed", 128, size, false, false, false, false));
        return m_renderer->renderGlyph('A', kRed, 0, 0);
    };
    const auto at16 = cellAt(16);
    const auto at23 = cellAt(23);
    const auto at15 = cellAt(15);
    EXPECT_EQ(at16.surface, at23.surface);
    EXPECT_EQ(at23.x, at16.x + 6);  // next cell on the same shelf
    EXPECT_NE(at15.surface, at16.surface);
    EXPECT_EQ(CFontRenderer::atlasCount(), 2u);
}

TEST(AtlasTest, ShelvesPagesAndOldCells) {
    CFontRenderer::CAtlas atlas(std::make_shared<CSurfaceFactory>());
    // Five 100-wide cells fit a shelf with a free column after each.
    std::vector<CFontRenderer::CClippedSurface> cells;
    for (int i = 0; i < 6; ++i) cells.push_back(atlas.allocate(100, 20 + i));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cells[i].x, i * 101);
        EXPECT_EQ(cells[i].y, 0);
    }
    // The sixth starts a shelf one free row below the tallest cell (24 rows).
    EXPECT_EQ(cells[5].x, 0);
    EXPECT_EQ(cells[5].y, 25);
    const SurfacePtr firstPage = cells[0].surface;
    EXPECT_EQ(firstPage->GetWidth(), 512);
    EXPECT_EQ(firstPage->GetHeight(), 512);
    EXPECT_EQ(firstPage->GetPixelBits(), ISurface::PIXEL_32);
    EXPECT_EQ(firstPage->GetPixel(CPoint(511, 511)), 0u);

    // Mark a cell, then fill the page: shelves of 100 rows at y = 51, 152,
    // 253, 354; the next would end at 555 > 512 and goes to a fresh page.
    firstPage->GetLine(cells[0].y)[4 * cells[0].x] = 0x77;
    CFontRenderer::CClippedSurface last;
    for (int shelf = 0; shelf < 4; ++shelf) {
        last = atlas.allocate(500, 100);
        EXPECT_EQ(last.surface, firstPage);
        EXPECT_EQ(last.y, 51 + 101 * shelf);
    }
    const auto fresh = atlas.allocate(500, 100);
    EXPECT_NE(fresh.surface, firstPage);
    EXPECT_EQ(fresh.x, 0);
    EXPECT_EQ(fresh.y, 0);
    // Cells on the old page still refer to it, with their pixels.
    EXPECT_EQ(cells[0].surface, firstPage);
    EXPECT_EQ(cells[0].surface->GetLine(0)[0], 0x77);

    // A cell larger than a page gets a page of its own.
    const auto big = atlas.allocate(600, 40);
    EXPECT_EQ(big.surface->GetWidth(), 600);
    EXPECT_EQ(big.x, 0);
    EXPECT_EQ(atlas.allocate(10, 10).surface, fresh.surface);
    EXPECT_TRUE(atlas.allocate(0, 10).empty());
}

}  // namespace
}  // namespace vantrel::test
