#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/font.h"
#include "text/freetype_support.h"

namespace vantrel {

class CFileFactory;

// A font file from the game data (TrueType, OpenType, anything FreeType
// reads): the face string is the file's name. The whole file is held in
// memory, since FreeType reads from it for the face's lifetime.
class CFreeTypeFont : public CFont {
  public:
    explicit CFreeTypeFont(std::shared_ptr<CFileFactory> fileFactory);
    ~CFreeTypeFont() override;

    // Refuses when `face` does not open as a game file or is not a font
    // FreeType can size; the previous face is then kept. The size request is
    // the cell height (ascender + descender = size pixels). Bold and italic
    // are not applied to font files. Underline and strike-out metrics come
    // from the font.
    bool create(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                bool italic) override;
    bool getGlyph(uint16_t code, CGlyphBitmap& glyph) override;

    // The last few font files read are kept in memory for the run, so
    // switching between faces does not read them again; this forgets them
    // (for tests and tools).
    static void forgetFiles();

    // Whether the face has its own glyph for the code (not the fallback box).
    bool hasGlyph(uint16_t code) const;
    int32_t getAscent() const { return m_ascent; }

  private:
    std::shared_ptr<CFileFactory> m_fileFactory;
    std::shared_ptr<std::vector<uint8_t>> m_data;  // the font file
    CFreeTypeLibrary m_library;
    FT_Face m_face = nullptr;
    int32_t m_ascent = 0;
    std::vector<uint8_t> m_scratch;  // coverage of non-gray bitmaps
};

}  // namespace vantrel
