#pragma once

#include <cstdint>
#include <vector>

#include "text/glyph_bitmap.h"

namespace vantrel {

// What is drawn around and over a glyph, and the line metrics of its font.
struct CGlyphStyle {
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
    uint32_t color = 0;  // 0xRRGGBB
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0;
    int32_t underscoreSize = 0;
    int32_t underscorePosition = 0;  // top row, from the cell top
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
};

// Draws `glyph` into a transparent cell of width x height 32-bit pixels
// (B, G, R, A), row y at rows[y]. The cell is the glyph cell widened by one
// pixel for a shadow and two for an outline. In order:
//  1. shadow: the glyph one pixel right and down of the outlined body, in the
//     shadow colour scaled by coverage, with its lines;
//  2. outline: a mask that raises each of the eight neighbours of every
//     covered pixel to its coverage (lines widened by a row above and
//     below), composited in the outline colour over the shadow;
//  3. body: over shadow or outline by coverage-weighted blending, else
//     written directly (colour glyphs copied);
//  4. underline and strike-out rows across the whole cell.
// A line whose first row lies outside the cell is not drawn; one that runs
// past the bottom stops there. `mask` is scratch space.
void composeGlyph(const CGlyphBitmap& glyph, const CGlyphStyle& style, uint8_t* const* rows,
                  int width, int height, std::vector<uint8_t>& mask);

}  // namespace vantrel
