#include "text/glyph_compose.h"

#include <algorithm>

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

// Coverage of glyph pixel x in a row: the byte, or the alpha of a colour glyph.
inline int coverage(const uint8_t* row, int x, int bytesPerPixel) {
    return bytesPerPixel == 4 ? row[4 * x + 3] : row[x];
}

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

void drawShadow(const CGlyphBitmap& glyph, const CGlyphStyle& style, uint8_t* const* rows,
                int width, int height, int o) {
    const CColor c(style.shadowColor);
    const int dx = glyph.xOffset + 1 + 2 * o;
    const int dy = glyph.yOffset + 1 + 2 * o;
    const CSpan span(glyph, dx, dy, width, height);
    if (glyph.pixels && !span.empty()) {
        for (int y = span.y0; y < span.y1; ++y) {
            const uint8_t* src = glyphRow(glyph, y);
            uint8_t* d = rows[dy + y] + 4 * (dx + span.x0);
            for (int x = span.x0; x < span.x1; ++x, d += 4) {
                const int a = coverage(src, x, glyph.bytesPerPixel);
                d[0] = uint8_t(c.b * a >> 8);
                d[1] = uint8_t(c.g * a >> 8);
                d[2] = uint8_t(c.r * a >> 8);
                d[3] = uint8_t(a);
            }
        }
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
// pixels on the row itself.
void buildOutlineMask(const CGlyphBitmap& glyph, const CGlyphStyle& style, int width, int height,
                      std::vector<uint8_t>& mask) {
    const size_t cells = size_t(width) * height;
    mask.assign(3 * cells, 0);
    uint8_t* const centre = mask.data() + cells;      // C
    uint8_t* const rowMax = mask.data() + 2 * cells;  // max of C over x-1 .. x+1
    const CSpan span(glyph, glyph.xOffset + 1, glyph.yOffset + 1, width, height);
    if (glyph.pixels && !span.empty()) {
        for (int y = span.y0; y < span.y1; ++y) {
            const uint8_t* src = glyphRow(glyph, y);
            uint8_t* c = centre + size_t(glyph.yOffset + 1 + y) * width + glyph.xOffset + 1;
            for (int x = span.x0; x < span.x1; ++x)
                c[x] = uint8_t(coverage(src, x, glyph.bytesPerPixel));
        }
        auto at = [width](const uint8_t* row, int x) -> int {
            return x < 0 || x >= width ? 0 : row[x];
        };
        const int yFirst = std::max(0, glyph.yOffset + span.y0);
        const int yLast = std::min(height - 1, glyph.yOffset + 2 + span.y1 - 1);
        for (int y = yFirst; y <= yLast; ++y) {
            const uint8_t* c = centre + size_t(y) * width;
            uint8_t* r = rowMax + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                r[x] = uint8_t(std::max({at(c, x - 1), int(c[x]), at(c, x + 1)}));
        }
        for (int y = yFirst; y <= yLast; ++y) {
            const uint8_t* c = centre + size_t(y) * width;
            const uint8_t* above = y > 0 ? rowMax + size_t(y - 1) * width : nullptr;
            const uint8_t* below = y + 1 < height ? rowMax + size_t(y + 1) * width : nullptr;
            uint8_t* m = mask.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                int value = std::max(at(c, x - 1), at(c, x + 1));
                if (above) value = std::max<int>(value, above[x]);
                if (below) value = std::max<int>(value, below[x]);
                m[x] = uint8_t(value);
            }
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
                std::fill_n(mask.data() + size_t(row) * width, width, uint8_t(255));
            }
            if (!inside) break;
        }
    };
    if (style.underline) lineMask(style.underscorePosition, style.underscoreSize);
    if (style.strikeout) lineMask(style.strikeoutPosition, style.strikeoutSize);
}

void drawOutline(const CGlyphStyle& style, uint8_t* const* rows, int width, int height,
                 const std::vector<uint8_t>& mask) {
    const CColor c(style.outlineColor);
    for (int y = 0; y < height; ++y) {
        const uint8_t* m = mask.data() + size_t(y) * width;
        uint8_t* d = rows[y];
        for (int x = 0; x < width; ++x, d += 4) {
            const int a = m[x];
            if (style.shadow && (d[0] | d[1] | d[2] | d[3]) != 0) {
                const int keep = 255 - a;
                d[0] = uint8_t(c.b * a / 256 + (d[0] * keep >> 8));
                d[1] = uint8_t(c.g * a / 256 + (d[1] * keep >> 8));
                d[2] = uint8_t(c.r * a / 256 + (d[2] * keep >> 8));
                d[3] = uint8_t(a + (keep * d[3] >> 8));
            } else {
                d[0] = uint8_t(c.b * a >> 8);
                d[1] = uint8_t(c.g * a >> 8);
                d[2] = uint8_t(c.r * a >> 8);
                d[3] = uint8_t(a);
            }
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

inline uint8_t blendChannel(const CDivideTable& divide, int src, int dst, int a, int resultAlpha) {
    return divide((src * a >> 8) + (dst * (255 - a) >> 8), resultAlpha);
}

void drawBody(const CGlyphBitmap& glyph, const CGlyphStyle& style, uint8_t* const* rows, int width,
              int height, int o) {
    if (!glyph.pixels) return;
    const CColor c(style.color);
    const int dx = glyph.xOffset + o;
    const int dy = glyph.yOffset + o;
    const CSpan span(glyph, dx, dy, width, height);
    if (span.empty()) return;
    const bool colorGlyph = glyph.bytesPerPixel == 4;
    const bool over = style.shadow || style.outline;
    const CDivideTable& divide = divideTable();
    for (int y = span.y0; y < span.y1; ++y) {
        const uint8_t* src = glyphRow(glyph, y);
        uint8_t* d = rows[dy + y] + 4 * (dx + span.x0);
        for (int x = span.x0; x < span.x1; ++x, d += 4) {
            if (!over) {
                if (colorGlyph) {
                    std::copy_n(src + 4 * x, 4, d);
                } else {
                    d[0] = uint8_t(c.b);
                    d[1] = uint8_t(c.g);
                    d[2] = uint8_t(c.r);
                    d[3] = src[x];
                }
                continue;
            }
            const int a = coverage(src, x, glyph.bytesPerPixel);
            const int sb = colorGlyph ? src[4 * x] : c.b;
            const int sg = colorGlyph ? src[4 * x + 1] : c.g;
            const int sr = colorGlyph ? src[4 * x + 2] : c.r;
            const int resultAlpha = a + ((255 - a) * d[3] >> 8);
            if (resultAlpha == 0) continue;
            if (resultAlpha == 255) {
                d[0] = uint8_t(sb);
                d[1] = uint8_t(sg);
                d[2] = uint8_t(sr);
                d[3] = 255;
                continue;
            }
            d[0] = blendChannel(divide, sb, d[0], a, resultAlpha);
            d[1] = blendChannel(divide, sg, d[1], a, resultAlpha);
            d[2] = blendChannel(divide, sr, d[2], a, resultAlpha);
            d[3] = uint8_t(resultAlpha);
        }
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
        drawOutline(style, rows, width, height, mask);
    }
    drawBody(glyph, style, rows, width, height, o);
    const CColor c(style.color);
    if (style.underline)
        fillLine(rows, width, height, style.underscorePosition + o, style.underscoreSize, c);
    if (style.strikeout)
        fillLine(rows, width, height, style.strikeoutPosition + o, style.strikeoutSize, c);
}

}  // namespace vantrel
