#pragma once

#include <cstdint>
#include <string>

#include "text/glyph_bitmap.h"

namespace vantrel {

// A source of glyphs for one face, size and style. The font renderer tries
// its font classes in a fixed order; `create` tells whether a class can
// provide the font at all.
class CFont {
  public:
    virtual ~CFont() = default;

    // Prepares the font `face` at `size` pixels. `gdiCharset` is the Windows
    // character-set number of the request (128: Shift_JIS). True when this
    // class cannot provide the font.
    virtual bool create(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                        bool italic) = 0;
    // The glyph of the character `code` (see char_codes.h for what codes mean
    // under each character set). True when there is no glyph.
    virtual bool getGlyph(uint16_t code, CGlyphBitmap& glyph) = 0;

    virtual uint8_t getSize() const { return m_size; }
    // Line metrics in pixels; positions are the top row of the line counted
    // from the top of the cell.
    virtual int32_t getStrikeoutSize() const { return m_strikeoutSize; }
    virtual int32_t getStrikeoutPosition() const { return m_strikeoutPosition; }
    virtual int32_t getUnderscoreSize() const { return m_underscoreSize; }
    virtual int32_t getUnderscorePosition() const { return m_underscorePosition; }

    // Character-set code of the codes given to getGlyph (0 Shift_JIS, 2 UTF-8).
    int32_t getCharset() const { return m_charset; }
    void setCharset(int32_t code) { m_charset = code; }

  protected:
    uint8_t m_size = 0;
    int32_t m_strikeoutSize = 0;
    int32_t m_strikeoutPosition = 0;
    int32_t m_underscoreSize = 0;
    int32_t m_underscorePosition = 0;
    int32_t m_charset = 0;
};

}  // namespace vantrel
