#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace vantrel {

// One FreeType library instance, released with the object.
class CFreeTypeLibrary {
  public:
    CFreeTypeLibrary();
    ~CFreeTypeLibrary();
    CFreeTypeLibrary(const CFreeTypeLibrary&) = delete;
    CFreeTypeLibrary& operator=(const CFreeTypeLibrary&) = delete;

    // Null when FreeType could not start.
    FT_Library get() const { return m_library; }

  private:
    FT_Library m_library = nullptr;
};

// The rendered bitmap as 8-bit coverage: `pixels` points at its top row and
// row y starts y * `pitch` bytes further (pitch may be negative). Gray
// bitmaps are used in place; 1-, 2- and 4-bit ones (embedded bitmap strikes)
// are expanded into `scratch`. False for colour or sub-pixel bitmaps.
bool coverageOf(const FT_Bitmap& bitmap, std::vector<uint8_t>& scratch, const uint8_t*& pixels,
                int32_t& pitch);

// Underline and strike-out of a sized face, in pixels; positions are the
// top row of the line counted from the cell top. Taken from the font (the
// post and OS/2 tables) and kept inside a cell of `cellHeight` rows, so a
// face whose underline sits at its descender line still shows it.
struct CLineMetrics {
    int32_t underscoreSize = 0;
    int32_t underscorePosition = 0;
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
};
CLineMetrics lineMetrics(FT_Face face, int32_t ascent, int32_t cellHeight);

// Pixels above the baseline of a face sized by the cell height: the face's
// ascender scaled to the current size, rounded down.
int32_t scaledAscent(FT_Face face);

}  // namespace vantrel
