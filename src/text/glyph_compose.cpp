#include "text/glyph_compose.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

struct CColor {
    int b, g, r;
    explicit CColor(uint32_t rgb)
        : b(int(rgb & 0xFF)), g(int(rgb >> 8 & 0xFF)), r(int(rgb >> 16 & 0xFF)) {}
};

// Glyph pixels (x, y) whose cell position (dx + x, dy + y) lies inside the
// cell: x in [x0, x1), y in [y0, y1).
struct CSpan {
    int x0, x1, y0, y1;
    CSpan(const CGlyphBitmap& glyph, int dx, int dy, int width, int height)
        : x0(std::max(0, -dx)),
          x1(std::min(glyph.width, width - dx)),
          y0(std::max(0, -dy)),
          y1(std::min(glyph.rows, height - dy)) {}
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

inline const uint8_t* glyphRow(const CGlyphBitmap& glyph, int y) {
    return glyph.pixels + static_cast<long>(glyph.pitch) * y;
}

// Rows first .. first + count - 1 across the whole cell, stopping at the
// first row outside the cell.
template <typename Fill>
void forLineRows(int first, int count, int height, Fill fill) {
    for (int k = 0; k < count; ++k) {
        const int row = first + k;
        if (row < 0 || row >= height) break;
        fill(row);
    }
}

void fillLine(uint8_t* const* rows, int width, int height, int first, int count, CColor c) {
    forLineRows(first, count, height, [&](int row) {
        uint8_t* d = rows[row];
        for (int x = 0; x < width; ++x, d += 4) {
            d[0] = uint8_t(c.b);
            d[1] = uint8_t(c.g);
            d[2] = uint8_t(c.r);
            d[3] = 255;
        }
    });
}

// Coverage of glyph pixel x in a row: the byte, or the alpha of a colour glyph.
template <bool kColorGlyph>
inline uint32_t coverageAt(const uint8_t* row, int x) {
    return kColorGlyph ? row[4 * x + 3] : row[x];
}

// The glyph in the shadow colour scaled by coverage, alpha = coverage.
template <bool kColorGlyph>
void drawShadowPixels(const CGlyphBitmap& glyph, uint32_t rgb, uint8_t* const* rows, int dx, int dy,
                      const CSpan& span) {
    const uint32_t colorRB = rgb & 0x00FF00FF;
    const uint32_t colorG = rgb >> 8 & 0xFF;
    for (int y = span.y0; y < span.y1; ++y) {
        const uint8_t* src = glyphRow(glyph, y);
        uint8_t* d = rows[dy + y] + 4 * (dx + span.x0);
        for (int x = span.x0; x < span.x1; ++x, d += 4) {
            const uint32_t a = coverageAt<kColorGlyph>(src, x);
            const uint32_t value =
                ((colorRB * a >> 8) & 0x00FF00FF) | (colorG * a >> 8) << 8 | a << 24;
            std::memcpy(d, &value, 4);
        }
    }
}

void drawShadow(const CGlyphBitmap& glyph, const CGlyphStyle& style, uint8_t* const* rows,
                int width, int height, int o) {
    const CColor c(style.shadowColor);
    const int dx = glyph.xOffset + 1 + 2 * o;
    const int dy = glyph.yOffset + 1 + 2 * o;
    const CSpan span(glyph, dx, dy, width, height);
    if (glyph.pixels && !span.empty()) {
        const uint32_t rgb = style.shadowColor & 0xFFFFFF;
        if (glyph.bytesPerPixel == 4)
            drawShadowPixels<true>(glyph, rgb, rows, dx, dy, span);
        else
            drawShadowPixels<false>(glyph, rgb, rows, dx, dy, span);
    }
    if (style.underline)
        fillLine(rows, width, height, style.underscorePosition + 1 + 2 * o, style.underscoreSize,
                 c);
    if (style.strikeout)
        fillLine(rows, width, height, style.strikeoutPosition + 1 + 2 * o, style.strikeoutSize, c);
}

// Every covered glyph pixel raises its eight neighbours (not itself) to its
// coverage. Done as a 3 x 3 maximum without the centre: with C the coverage
// placed at the neighbourhood centres (glyph offset + 1), the mask is the
// larger of the 3-wide row maxima above and below and of the two side
// pixels on the row itself. C and the row maxima live in planes with a
// border of one zero pixel, so the loops need no bounds tests. The mask
// takes the first width * height bytes of `scratch`.
void buildOutlineMask(const CGlyphBitmap& glyph, const CGlyphStyle& style, int width, int height,
                      std::vector<uint8_t>& scratch) {
    const int stride = width + 2;
    const size_t cells = size_t(width) * height;
    const size_t plane = size_t(stride) * (height + 2);
    scratch.assign(cells + 2 * plane, 0);
    uint8_t* const mask = scratch.data();
    uint8_t* const centre = mask + cells;    // C, cell (x, y) at padded (x + 1, y + 1)
    uint8_t* const rowMax = centre + plane;  // max of C over x - 1 .. x + 1
    // A glyph pixel's centre is at cell (xOffset + 1 + x, yOffset + 1 + y).
    const CSpan span(glyph, glyph.xOffset + 2, glyph.yOffset + 2, stride, height + 2);
    if (glyph.pixels && !span.empty()) {
        for (int y = span.y0; y < span.y1; ++y) {
            const uint8_t* src = glyphRow(glyph, y);
            uint8_t* c = centre + size_t(glyph.yOffset + 2 + y) * stride + glyph.xOffset + 2;
            if (glyph.bytesPerPixel == 4) {
                for (int x = span.x0; x < span.x1; ++x) c[x] = src[4 * x + 3];
            } else {
                std::copy(src + span.x0, src + span.x1, c + span.x0);
            }
        }
        for (int py = 0; py < height + 2; ++py) {
            const uint8_t* c = centre + size_t(py) * stride;
            uint8_t* r = rowMax + size_t(py) * stride;
            for (int px = 1; px <= width; ++px)
                r[px] = std::max(std::max(c[px - 1], c[px]), c[px + 1]);
        }
        for (int y = 0; y < height; ++y) {
            const uint8_t* above = rowMax + size_t(y) * stride + 1;
            const uint8_t* below = rowMax + size_t(y + 2) * stride + 1;
            const uint8_t* c = centre + size_t(y + 1) * stride;
            uint8_t* m = mask + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                m[x] = std::max(std::max(above[x], below[x]), std::max(c[x], c[x + 2]));
        }
    }
    // A line gets a row of outline above and below: rows p + k and p + k + 2.
    auto lineMask = [&](int position, int size) {
        for (int k = 0; k < size; ++k) {
            bool inside = true;
            for (int row : {position + k, position + k + 2}) {
                if (row < 0 || row >= height) {
                    inside = false;
                    break;
                }
                std::fill_n(mask + size_t(row) * width, width, uint8_t(255));
            }
            if (!inside) break;
        }
    };
    if (style.underline) lineMask(style.underscorePosition, style.underscoreSize);
    if (style.strikeout) lineMask(style.strikeoutPosition, style.strikeoutSize);
}

// The outline colour by the mask value a: over a shadow, each channel
// becomes colour * a / 256 + (dst * (255 - a) >> 8) and alpha a + ((255 - a) *
// dstA >> 8); without a shadow (colour * a >> 8, a). Pixels are handled as
// 32-bit words with two channels per multiplication (no product exceeds 16
// bits and no sum exceeds 254, so the lanes never carry into each other).
template <bool kOverShadow>
void drawOutline(uint32_t rgb, uint8_t* const* rows, int width, int height, const uint8_t* mask) {
    const uint32_t colorRB = rgb & 0x00FF00FF;
    const uint32_t colorG = rgb >> 8 & 0xFF;
    for (int y = 0; y < height; ++y) {
        const uint8_t* m = mask + size_t(y) * width;
        uint8_t* d = rows[y];
        for (int x = 0; x < width; ++x, d += 4) {
            const uint32_t a = m[x];
            uint32_t rb = (colorRB * a >> 8) & 0x00FF00FF;
            uint32_t g = colorG * a >> 8;
            uint32_t alpha = a;
            if (kOverShadow) {
                uint32_t dst;
                std::memcpy(&dst, d, 4);
                const uint32_t keep = 255 - a;
                rb += ((dst & 0x00FF00FF) * keep >> 8) & 0x00FF00FF;
                g += (dst >> 8 & 0xFF) * keep >> 8;
                alpha += keep * (dst >> 24) >> 8;
            }
            const uint32_t result = rb | g << 8 | alpha << 24;
            std::memcpy(d, &result, 4);
        }
    }
}

// Source over what the shadow and outline left, coverage-weighted and
// divided back by the new alpha A (the cell is not premultiplied):
// truncate(sum / (A / 255.0)), where sum = (src * a >> 8) + (dst * (255 - a) >> 8)
// is below 256. Kept as a table of every (A, sum) pair, filled once with that
// very expression.
class CDivideTable {
  public:
    CDivideTable() {
        for (int alpha = 1; alpha < 256; ++alpha)
            for (int sum = 0; sum < 256; ++sum) {
                const int value = static_cast<int>(sum / (alpha / 255.0));
                m_values[alpha * 256 + sum] = uint8_t(value > 255 ? 255 : value);
            }
    }
    uint8_t operator()(int sum, int alpha) const { return m_values[alpha * 256 + sum]; }

  private:
    uint8_t m_values[256 * 256] = {};
};

const CDivideTable& divideTable() {
    static const CDivideTable table;
    return table;
}

// The body over a shadow or an outline: new alpha A = a + ((255 - a) * dstA
// >> 8); A = 255 takes the source colour, anything else the blend divided
// back by A; A = 0 (no coverage over a nearly clear pixel) leaves the pixel.
template <bool kColorGlyph>
void drawBodyOver(const CGlyphBitmap& glyph, uint32_t rgb, uint8_t* const* rows, int dx, int dy,
                  const CSpan& span) {
    const CDivideTable& divide = divideTable();
    for (int y = span.y0; y < span.y1; ++y) {
        const uint8_t* src = glyphRow(glyph, y);
        uint8_t* d = rows[dy + y] + 4 * (dx + span.x0);
        for (int x = span.x0; x < span.x1; ++x, d += 4) {
            const int a = int(coverageAt<kColorGlyph>(src, x));
            const int keep = 255 - a;
            const int resultAlpha = a + (keep * d[3] >> 8);
            const uint8_t* s = kColorGlyph ? src + 4 * x : src;
            for (int i = 0; i < 3; ++i) {
                const int sc = kColorGlyph ? s[i] : int(rgb >> (8 * i) & 0xFF);
                const uint8_t blended = divide((sc * a >> 8) + (d[i] * keep >> 8), resultAlpha);
                d[i] = resultAlpha == 255 ? uint8_t(sc) : resultAlpha == 0 ? d[i] : blended;
            }
            d[3] = resultAlpha == 0 ? d[3] : uint8_t(resultAlpha);
        }
    }
}

// The body alone: the text colour with coverage as alpha, or the colour
// glyph's own pixels.
template <bool kColorGlyph>
void drawBodyPlain(const CGlyphBitmap& glyph, uint32_t rgb, uint8_t* const* rows, int dx, int dy,
                   const CSpan& span) {
    for (int y = span.y0; y < span.y1; ++y) {
        const uint8_t* src = glyphRow(glyph, y);
        uint8_t* d = rows[dy + y] + 4 * (dx + span.x0);
        if (kColorGlyph) {
            std::memcpy(d, src + 4 * span.x0, size_t(span.x1 - span.x0) * 4);
            continue;
        }
        for (int x = span.x0; x < span.x1; ++x, d += 4) {
            const uint32_t value = rgb | uint32_t(src[x]) << 24;
            std::memcpy(d, &value, 4);
        }
    }
}

void drawBody(const CGlyphBitmap& glyph, const CGlyphStyle& style, uint8_t* const* rows, int width,
              int height, int o) {
    if (!glyph.pixels) return;
    const int dx = glyph.xOffset + o;
    const int dy = glyph.yOffset + o;
    const CSpan span(glyph, dx, dy, width, height);
    if (span.empty()) return;
    const uint32_t rgb = style.color & 0xFFFFFF;
    const bool colorGlyph = glyph.bytesPerPixel == 4;
    if (style.shadow || style.outline) {
        if (colorGlyph)
            drawBodyOver<true>(glyph, rgb, rows, dx, dy, span);
        else
            drawBodyOver<false>(glyph, rgb, rows, dx, dy, span);
    } else {
        if (colorGlyph)
            drawBodyPlain<true>(glyph, rgb, rows, dx, dy, span);
        else
            drawBodyPlain<false>(glyph, rgb, rows, dx, dy, span);
    }
}

}  // namespace

void composeGlyph(const CGlyphBitmap& glyph, const CGlyphStyle& style, uint8_t* const* rows,
                  int width, int height, std::vector<uint8_t>& mask) {
    if (width <= 0 || height <= 0) return;
    const int o = style.outline ? 1 : 0;
    if (style.shadow) drawShadow(glyph, style, rows, width, height, o);
    if (style.outline) {
        buildOutlineMask(glyph, style, width, height, mask);
        const uint32_t rgb = style.outlineColor & 0xFFFFFF;
        if (style.shadow)
            drawOutline<true>(rgb, rows, width, height, mask.data());
        else
            drawOutline<false>(rgb, rows, width, height, mask.data());
    }
    drawBody(glyph, style, rows, width, height, o);
    const CColor c(style.color);
    if (style.underline)
        fillLine(rows, width, height, style.underscorePosition + o, style.underscoreSize, c);
    if (style.strikeout)
        fillLine(rows, width, height, style.strikeoutPosition + o, style.strikeoutSize, c);
}

}  // namespace vantrel
