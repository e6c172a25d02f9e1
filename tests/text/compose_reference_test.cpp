// The glyph compositor against a plain per-pixel reference written straight
// from the drawing rules, on real kanji from a font file and on random
// colour glyphs, for every combination of shadow, outline and lines.
#include <gtest/gtest.h>

#include <random>

#include "file/file_factory.h"
#include "font_fixture.h"
#include "graphics/memory_surface.h"
#include "text/freetype_font.h"
#include "text/glyph_compose.h"

namespace vantrel::test {
namespace {

using Cell = std::vector<uint8_t>;  // width * height pixels, 4 bytes each

// Builds the expected W x H cell, 4 bytes per pixel with byte i taken from bits 8*i of a colour,
// in passes: shadow, outline, body, then the body's lines, each drawn over what the earlier passes
// left. It must match composeGlyph byte for byte for every style.
Cell referenceCompose(const CGlyphBitmap& g, const CGlyphStyle& st, int W, int H) {
    Cell cell(size_t(W) * H * 4, 0);
    auto px = [&](int x, int y) { return &cell[(size_t(y) * W + x) * 4]; };
    auto cov = [&](int x, int y) {
        const uint8_t* row = g.pixels + long(y) * g.pitch;
        // Colour glyphs (4 bytes per pixel) take coverage from their fourth byte; 1-byte glyphs
        // are coverage values themselves.
        return g.bytesPerPixel == 4 ? int(row[4 * x + 3]) : int(row[x]);
    };
    auto channel = [](uint32_t rgb, int i) { return int(rgb >> (8 * i) & 0xFF); };
    auto line = [&](int first, int size, uint32_t rgb) {
        for (int k = 0; k < size; ++k) {
            const int row = first + k;
            // A line stops at the first row outside the cell, so a line starting above the top
            // draws nothing, not even rows that would fall inside.
            if (row < 0 || row >= H) break;
            for (int x = 0; x < W; ++x) {
                for (int i = 0; i < 3; ++i) px(x, row)[i] = uint8_t(channel(rgb, i));
                px(x, row)[3] = 255;
            }
        }
    };
    // The outline widens the glyph by one pixel on every side, so the body moves by o and the
    // shadow by 1 + 2 * o.
    const int o = st.outline ? 1 : 0;
    const bool hasPixels = g.pixels != nullptr;
    if (st.shadow) {
        for (int y = 0; hasPixels && y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int cx = g.xOffset + 1 + 2 * o + x, cy = g.yOffset + 1 + 2 * o + y;
                if (cx < 0 || cy < 0 || cx >= W || cy >= H) continue;
                const int a = cov(x, y);
                for (int i = 0; i < 3; ++i)
                    px(cx, cy)[i] = uint8_t(channel(st.shadowColor, i) * a >> 8);
                px(cx, cy)[3] = uint8_t(a);
            }
        if (st.underline)
            line(st.underscorePosition + 1 + 2 * o, st.underscoreSize, st.shadowColor);
        if (st.strikeout) line(st.strikeoutPosition + 1 + 2 * o, st.strikeoutSize, st.shadowColor);
    }
    if (st.outline) {
        // The mask takes, for each cell pixel, the largest coverage among the eight neighbours of
        // body pixels (the body sits at offset 1, so dx = dy = 1 is its own place): a one-pixel
        // dilation.
        std::vector<int> mask(size_t(W) * H, 0);
        for (int y = 0; hasPixels && y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int c = cov(x, y);
                if (c == 0) continue;
                for (int dy = 0; dy < 3; ++dy)
                    for (int dx = 0; dx < 3; ++dx) {
                        if (dx == 1 && dy == 1) continue;
                        const int mx = g.xOffset + x + dx, my = g.yOffset + y + dy;
                        if (mx < 0 || my < 0 || mx >= W || my >= H) continue;
                        mask[size_t(my) * W + mx] = std::max(mask[size_t(my) * W + mx], c);
                    }
            }
        auto maskLine = [&](int position, int size) {
            for (int k = 0; k < size; ++k) {
                // Each line row k masks the rows just above and below the body line, which is
                // drawn at position + 1 + k; the line stops as soon as either row falls outside.
                const int r1 = position + k, r2 = position + k + 2;
                if (r1 < 0 || r1 >= H) break;
                for (int x = 0; x < W; ++x) mask[size_t(r1) * W + x] = 255;
                if (r2 < 0 || r2 >= H) break;
                for (int x = 0; x < W; ++x) mask[size_t(r2) * W + x] = 255;
            }
        };
        if (st.underline) maskLine(st.underscorePosition, st.underscoreSize);
        if (st.strikeout) maskLine(st.strikeoutPosition, st.strikeoutSize);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int a = mask[size_t(y) * W + x];
                uint8_t* d = px(x, y);
                // Every cell pixel goes through this pass, even where the mask is 0. Over a shadow
                // the outline blends, so with a = 0 the shadow keeps 255/256: 254 becomes (254 *
                // 255) >> 8 = 253. Without a shadow the mask is written directly.
                if (st.shadow) {
                    for (int i = 0; i < 3; ++i)
                        d[i] = uint8_t(channel(st.outlineColor, i) * a / 256 +
                                       ((d[i] * (255 - a)) >> 8));
                    d[3] = uint8_t(a + (((255 - a) * d[3]) >> 8));
                } else {
                    for (int i = 0; i < 3; ++i)
                        d[i] = uint8_t(channel(st.outlineColor, i) * a >> 8);
                    d[3] = uint8_t(a);
                }
            }
    }
    for (int y = 0; hasPixels && y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int cx = g.xOffset + o + x, cy = g.yOffset + o + y;
            if (cx < 0 || cy < 0 || cx >= W || cy >= H) continue;
            uint8_t* d = px(cx, cy);
            const uint8_t* s = g.pixels + long(y) * g.pitch + 4 * x;
            // With neither shadow nor outline the body is written, not blended; colour glyph bytes
            // are copied as they are.
            if (!st.shadow && !st.outline) {
                if (g.bytesPerPixel == 4) {
                    std::copy_n(s, 4, d);
                } else {
                    for (int i = 0; i < 3; ++i) d[i] = uint8_t(channel(st.color, i));
                    d[3] = uint8_t(cov(x, y));
                }
                continue;
            }
            const int a = cov(x, y);
            // Alpha over what lies below: a = 128 over outline alpha 254 gives 128 + (127 * 254 >>
            // 8) = 254.
            const int A = a + (((255 - a) * d[3]) >> 8);
            // Zero coverage over alpha 0 or 1 gives A = 0 (255 * 1 >> 8 = 0); the pixel is left
            // unchanged, and the division below never sees zero.
            if (A == 0) continue;
            for (int i = 0; i < 3; ++i) {
                const int src = g.bytesPerPixel == 4 ? s[i] : channel(st.color, i);
                if (A == 255) {
                    d[i] = uint8_t(src);
                } else {
                    const int value =
                        int((((src * a) >> 8) + ((d[i] * (255 - a)) >> 8)) / (A / 255.0));
                    d[i] = uint8_t(std::min(value, 255));
                }
            }
            d[3] = uint8_t(A);
        }
    // The body's lines come last, opaque, over every earlier pass, shifted by o like the body.
    if (st.underline) line(st.underscorePosition + o, st.underscoreSize, st.color);
    if (st.strikeout) line(st.strikeoutPosition + o, st.strikeoutSize, st.color);
    return cell;
}

// Runs the real compositor on an identical zeroed cell, handed over as one pointer per row of W *
// 4 bytes; mask is its scratch space.
Cell composed(const CGlyphBitmap& g, const CGlyphStyle& st, int W, int H) {
    Cell cell(size_t(W) * H * 4, 0);
    std::vector<uint8_t*> rows(H);
    for (int y = 0; y < H; ++y) rows[y] = &cell[size_t(y) * W * 4];
    std::vector<uint8_t> mask;
    composeGlyph(g, st, rows.data(), W, H, mask);
    return cell;
}

// Every combination of the four style switches, with the line metrics given.
void compareAllStyles(const CGlyphBitmap& glyph, CGlyphStyle style) {
    // Bits 0 to 3 switch shadow, outline, underline and strikeout, giving all 16 combinations.
    for (int bits = 0; bits < 16; ++bits) {
        style.shadow = bits & 1;
        style.outline = bits & 2;
        style.underline = bits & 4;
        style.strikeout = bits & 8;
        // The cell grows by 1 for the shadow and 2 for the outline: advance 10 with both gives W =
        // 13.
        const int grow = (style.shadow ? 1 : 0) + (style.outline ? 2 : 0);
        const int W = glyph.advance + grow, H = glyph.cellHeight + grow;
        ASSERT_EQ(composed(glyph, style, W, H), referenceCompose(glyph, style, W, H))
            << "style bits " << bits;
    }
}

using ComposeReferenceTest = FontTest;

TEST_F(ComposeReferenceTest, KanjiFromAFontFile) {
    copyFont(gothicFile(), "gothic.ttf");
    CFreeTypeFont font(std::make_shared<CVantrelPackFileFactory>());
    // create and getGlyph report failure with a true result.
    ASSERT_FALSE(font.create("gothic.ttf", 128, 24, false, false));
    CGlyphStyle style;
    style.color = 0xF0E0D0;
    style.shadowColor = 0x102030;
    style.outlineColor = 0x80FF40;
    style.underscoreSize = 2;
    style.underscorePosition = 21;
    style.strikeoutSize = 1;
    style.strikeoutPosition = 11;
    // あ 漢 鬱 A g
    for (uint16_t code : {0x82A0, 0x8ABF, 0x9F54, 0x41, 0x67}) {
        SCOPED_TRACE(code);
        CGlyphBitmap glyph;
        ASSERT_FALSE(font.getGlyph(code, glyph));
        std::vector<uint8_t> copy;  // the font's buffer is only valid until its next call
        // Only width bytes of each row are kept, so after the copy the pitch equals the width.
        for (int y = 0; y < glyph.rows; ++y)
            copy.insert(copy.end(), glyph.pixels + long(y) * glyph.pitch,
                        glyph.pixels + long(y) * glyph.pitch + glyph.width);
        glyph.pixels = copy.data();
        glyph.pitch = glyph.width;
        compareAllStyles(glyph, style);
    }
}

TEST_F(ComposeReferenceTest, RandomColourAndCoverageGlyphs) {
    // The fixed seed makes every run draw the same glyphs and colours.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        CGlyphBitmap glyph;
        // Odd rounds make colour glyphs and even rounds coverage glyphs. The moduli vary the width
        // (1 to 9), rows (1 to 7), offsets, spare advance and height, and 0 to 4 bytes of row
        // padding.
        glyph.bytesPerPixel = round % 2 ? 4 : 1;
        glyph.width = 1 + round % 9;
        glyph.rows = 1 + round % 7;
        glyph.xOffset = round % 3;
        glyph.yOffset = round % 4;
        glyph.advance = glyph.xOffset + glyph.width + round % 2;
        glyph.cellHeight = glyph.yOffset + glyph.rows + round % 3;
        glyph.pitch = glyph.width * glyph.bytesPerPixel + round % 5;
        std::vector<uint8_t> pixels(size_t(glyph.pitch) * glyph.rows);
        for (uint8_t& p : pixels) {
            const int v = byte(random);
            // Runs of empty and full coverage, and faint pixels that leave
            // the blended alpha at 0.
            p = uint8_t(v < 60 ? 0 : v < 80 ? 1 + v % 3 : v > 200 ? 255 : v);
        }
        glyph.pixels = pixels.data();
        CGlyphStyle style;
        style.color = uint32_t(random()) & 0xFFFFFF;
        style.shadowColor = uint32_t(random()) & 0xFFFFFF;
        style.outlineColor = uint32_t(random()) & 0xFFFFFF;
        style.underscoreSize = 1 + round % 3;
        // Underline positions run from -1 (above the cell, so nothing is drawn) to 4.
        style.underscorePosition = round % 6 - 1;
        style.strikeoutSize = 1 + round % 2;
        // Strike-out positions sit at the cell height minus 0 to 3, so some start at or just
        // inside the bottom edge.
        style.strikeoutPosition = glyph.cellHeight - round % 4;
        compareAllStyles(glyph, style);
    }
}

}  // namespace
}  // namespace vantrel::test
