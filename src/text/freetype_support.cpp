/*
 * Helpers shared by the FreeType-based font classes: ownership of one library instance, conversion
 * of any grey or bit-packed glyph bitmap to 8-bit coverage, and derivation of ascent, underline
 * and strike-out from a face already sized by its cell height. The metric helpers read face->size,
 * so they give zeros before a size request succeeds.
 */
#include "text/freetype_support.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>

namespace vantrel {

CFreeTypeLibrary::CFreeTypeLibrary() {
    // On failure get() returns null, which both font classes check before using the library.
    if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
}

CFreeTypeLibrary::~CFreeTypeLibrary() {
    if (m_library) FT_Done_FreeType(m_library);
}

bool coverageOf(const FT_Bitmap& bitmap, std::vector<uint8_t>& scratch, const uint8_t*& pixels,
                int32_t& pitch) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    pixels = nullptr;
    pitch = 0;
    // An empty bitmap is a success with null pixels, not a refusal.
    if (width == 0 || rows == 0 || !bitmap.buffer) return true;
    // With an upward flow the top row is the last one in memory.
    const uint8_t* top = bitmap.buffer;
    // With pitch -8 and 3 rows the top row starts 16 bytes past the buffer.
    if (bitmap.pitch < 0) top -= static_cast<long>(bitmap.pitch) * (rows - 1);

    // Full 256-level grey is used in place, keeping its possibly negative pitch.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256) {
        pixels = top;
        pitch = bitmap.pitch;
        return true;
    }
    int bits;
    switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            bits = 1;
            break;
        case FT_PIXEL_MODE_GRAY2:
            bits = 2;
            break;
        case FT_PIXEL_MODE_GRAY4:
            bits = 4;
            break;
        case FT_PIXEL_MODE_GRAY:
            bits = 8;
            break;
        default:
            return false;
    }
    // Grey bitmaps with fewer levels are scaled by their own num_grays.
    const int levels = bits == 8 ? (bitmap.num_grays > 1 ? bitmap.num_grays : 256) : (1 << bits);
    scratch.resize(static_cast<size_t>(width) * rows);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = top + static_cast<long>(bitmap.pitch) * y;
        uint8_t* dst = scratch.data() + static_cast<size_t>(width) * y;
        for (int x = 0; x < width; ++x) {
            const int bitIndex = x * bits;
            const int value =
                (src[bitIndex >> 3] >> (8 - bits - (bitIndex & 7))) & ((1 << bits) - 1);
            // The top level maps to 255: a 2-bit value of 3 gives 3 * 255 / 3; the clamp catches
            // grey values above num_grays - 1.
            const int scaled = value * 255 / (levels - 1);
            dst[x] = static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
        }
    }
    pixels = scratch.data();
    // The expanded copy is tightly packed, so its pitch is the width.
    pitch = width;
    return true;
}

namespace {
// 26.6 pixels to whole pixels, to the nearest.
int32_t roundPixels(FT_Long value) {
    return static_cast<int32_t>((value + 32) >> 6);
}
}  // namespace

CLineMetrics lineMetrics(FT_Face face, int32_t ascent, int32_t cellHeight) {
    CLineMetrics m;
    if (!face || !face->size || cellHeight <= 0) return m;
    const FT_Fixed yScale = face->size->metrics.y_scale;
    // FreeType gives the centre of the underline stroke; the cell wants its top.
    const FT_Long thickness = FT_MulFix(face->underline_thickness, yScale);
    // underline_position is the stroke centre below the baseline; adding half the thickness moves
    // it to the top. With ascent 14 and a top 2 pixels below the baseline, the line starts at row
    // 16.
    const FT_Long top = FT_MulFix(face->underline_position + face->underline_thickness / 2, yScale);
    // Even a hairline underline gets at least one row, and never more than the cell.
    m.underscoreSize = std::clamp<int32_t>(roundPixels(thickness), 1, cellHeight);
    m.underscorePosition = ascent - roundPixels(top);

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        m.strikeoutSize =
            std::clamp<int32_t>(roundPixels(FT_MulFix(os2->yStrikeoutSize, yScale)), 1, cellHeight);
        m.strikeoutPosition = ascent - roundPixels(FT_MulFix(os2->yStrikeoutPosition, yScale));
    } else {
        m.strikeoutSize = m.underscoreSize;
        // Without OS/2 data the strike-out sits 3/10 of the em above the baseline: ppem 20 and
        // ascent 16 give row 10.
        m.strikeoutPosition = ascent - face->size->metrics.y_ppem * 3 / 10;
    }
    // Keeps each line wholly inside the cell: with 16 rows and size 1, row 17 becomes 15.
    m.underscorePosition = std::clamp(m.underscorePosition, 0, cellHeight - m.underscoreSize);
    m.strikeoutPosition = std::clamp(m.strikeoutPosition, 0, cellHeight - m.strikeoutSize);
    return m;
}

int32_t scaledAscent(FT_Face face) {
    if (!face || !face->size) return 0;
    // Without font units, as in bitmap-only faces, FreeType's own ascender is truncated to pixels.
    if (face->units_per_EM == 0) return static_cast<int32_t>(face->size->metrics.ascender >> 6);
    // Ascender 880 at 16 ppem with 1000 units per em gives 14080 / 1000 = 14.
    return static_cast<int32_t>(static_cast<long>(face->ascender) * face->size->metrics.y_ppem /
                                face->units_per_EM);
}

}  // namespace vantrel
