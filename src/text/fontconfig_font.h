#pragma once

#include <string>
#include <vector>

#include "text/font.h"
#include "text/freetype_support.h"

namespace vantrel {

// An installed font, found through fontconfig and rasterised by FreeType
// into 8-bit coverage. It is the last font class the renderer tries and
// stands where the Windows build's GDI font class stands: like a GDI font it
// accepts any face name (unknown names get a substitute face, see
// installed_fonts.h), sizes the face by its cell height, synthesises bold
// and italic when the installed face lacks them, and takes its ascent,
// underline and strike-out metrics from the font. A character the face
// lacks is taken from the Japanese sans face, as Windows links fonts.
class CFontconfigFont : public CFont {
  public:
    CFontconfigFont();
    ~CFontconfigFont() override;

    // Refuses only when no installed font can be found or loaded; the
    // previous face is then kept.
    bool create(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                bool italic) override;
    // Codes under character sets 0 and 2 only. A glyph with no pixels is
    // only given for the spaces (0x20: the space advance; 0x8140 under
    // Shift_JIS and 0x3000: the full-width-space advance).
    bool getGlyph(uint16_t code, CGlyphBitmap& glyph) override;

    int32_t getAscent() const { return m_ascent; }
    int32_t getSpaceAdvance() const { return m_spaceAdvance; }
    int32_t getFullWidthSpaceAdvance() const { return m_fullWidthSpaceAdvance; }
    // The installed font file in use ("" before the first create).
    const std::string& getFontFile() const { return m_file; }

  private:
    struct CFace {
        FT_Face face = nullptr;
        bool embolden = false;
        bool oblique = false;
    };
    bool openFace(const std::string& file, int index, bool bold, bool italic, CFace& out) const;
    void closeFace(CFace& face);
    bool loadFallback();
    int32_t advanceOf(FT_Face face, uint32_t unicode) const;

    CFreeTypeLibrary m_library;
    CFace m_main;
    CFace m_fallback;
    bool m_fallbackTried = false;
    std::string m_file;
    int m_index = 0;
    bool m_bold = false;
    bool m_italic = false;
    int32_t m_ascent = 0;
    int32_t m_spaceAdvance = 0;
    int32_t m_fullWidthSpaceAdvance = 0;
    std::vector<uint8_t> m_scratch;
};

}  // namespace vantrel
