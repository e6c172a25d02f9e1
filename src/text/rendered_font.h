#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/memory_surface.h"
#include "text/font.h"

namespace vantrel {

class CFileFactory;
class CGraphicLoaders;

// A pre-rendered font: the file face + "_" + size + ".rft" (see
// rendered_font_file.h) whose glyphs are stored as image files, decoded by
// the image loaders. Each glyph image is a whole cell: its width is the
// advance and its height the cell height.
class CRenderedFont : public CFont {
  public:
    CRenderedFont(std::shared_ptr<CGraphicLoaders> loaders,
                  std::shared_ptr<CFileFactory> fileFactory);
    ~CRenderedFont() override;

    // Refuses when the file is missing or unreadable. A version-3 file gives
    // the line metrics and the colour switch in its information entry;
    // older files have no lines, and "rft2" files are colour.
    bool create(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                bool italic) override;
    // Codes are looked up as they are; without an entry (or with an empty
    // one) the half-width space advances (size + 1) / 2 and the full-width
    // space (0x8140 under Shift_JIS, 0x3000) size pixels, and any other code
    // has no glyph. Colour fonts give 4-byte glyphs, others 8-bit coverage;
    // an image of the other kind is converted (grey becomes white with that
    // coverage, colour without alpha opaque; a colour image in a coverage
    // font gives its alpha, or its mean grey when it has none).
    bool getGlyph(uint16_t code, CGlyphBitmap& glyph) override;

    const std::string& getFileName() const { return m_fileName; }
    bool isColor() const { return m_color; }

  private:
    std::shared_ptr<CGraphicLoaders> m_loaders;
    std::shared_ptr<CFileFactory> m_fileFactory;
    std::string m_fileName;
    uint8_t m_pixelSize = 0;
    bool m_color = false;
    CSurface m_scratch;                // the glyph image last decoded
    std::vector<uint8_t> m_converted;  // the image in the font's pixel kind, when it differs
};

}  // namespace vantrel
