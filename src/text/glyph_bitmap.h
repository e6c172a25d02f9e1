#pragma once

#include <cstdint>

namespace vantrel {

// One character's image as a font class hands it back. `pixels` belongs to the
// font object and stays valid until its next call.
struct CGlyphBitmap {
    const uint8_t* pixels = nullptr;  // first row of the image
    int32_t advance = 0;              // pen movement to the next character
    int32_t cellHeight = 0;           // height of the character cell
    int32_t xOffset = 0;              // top-left corner of the image inside the cell
    int32_t yOffset = 0;
    int32_t width = 0;  // image size in pixels
    int32_t rows = 0;
    int32_t bytesPerPixel = 1;  // 1: 8-bit coverage; 4: colour with alpha (B, G, R, A)
    int32_t pitch = 0;          // bytes from one image row to the next

    // Offsets are never negative, and the cell always holds the whole image.
    void fitCell() {
        if (xOffset < 0) xOffset = 0;
        if (yOffset < 0) yOffset = 0;
        if (advance < xOffset + width) advance = xOffset + width;
        if (cellHeight < yOffset + rows) cellHeight = yOffset + rows;
    }
    // An image-less glyph that only moves the pen.
    static CGlyphBitmap blank(int32_t advance, int32_t cellHeight) {
        CGlyphBitmap glyph;
        glyph.advance = advance;
        glyph.cellHeight = cellHeight;
        return glyph;
    }
};

}  // namespace vantrel
