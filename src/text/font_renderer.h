#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "text/font.h"
#include "text/installed_fonts.h"  // enumerateFontFaces

namespace vantrel {

// Turns character codes into ready-to-draw glyph cells in the current face,
// size, style and colours. The font classes are tried in list order by
// setFont; finished cells are packed into shared 512 x 512 atlas pages and
// kept in a process-wide cache, so every distinct glyph is drawn once per run.
class CFontRenderer {
  public:
    // A rectangle inside a shared surface. Without a surface there is
    // nothing to draw.
    class CClippedSurface {
      public:
        CClippedSurface() = default;
        CClippedSurface(SurfacePtr surface, int32_t x, int32_t y, int32_t width, int32_t height)
            : surface(std::move(surface)), x(x), y(y), width(width), height(height) {}
        bool empty() const { return !surface; }

        SurfacePtr surface;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Packs cells left to right on shelves of 32-bit pages, one free column
    // after each cell and one free row between shelves; a full page is left
    // to the cells on it (they stay valid) and a fresh one is started.
    class CAtlas {
      public:
        static constexpr int32_t kPageWidth = 512;
        static constexpr int32_t kPageHeight = 512;

        explicit CAtlas(std::shared_ptr<ISurfaceFactory> surfaceFactory);
        // A transparent w x h rectangle; empty when no page can be made. A
        // cell larger than a page gets a page of its own.
        CClippedSurface allocate(int32_t w, int32_t h);
        const SurfacePtr& getPage() const { return m_page; }

      private:
        SurfacePtr newPage(int32_t width, int32_t height);

        std::shared_ptr<ISurfaceFactory> m_surfaceFactory;
        int32_t m_pageWidth = kPageWidth;
        int32_t m_pageHeight = kPageHeight;
        SurfacePtr m_page;
        int32_t m_cursorX = 0;
        int32_t m_cursorY = 0;
        int32_t m_shelfHeight = 0;
    };

    // Style bits.
    enum : uint8_t {
        kBold = 1 << 0,
        kItalic = 1 << 1,
        kUnderline = 1 << 2,
        kStrikeout = 1 << 3,
        kShadow = 1 << 4,
        kOutline = 1 << 5,
    };
    // Largest cell width or height drawn; bigger glyph images are refused.
    static constexpr int32_t kMaxCellSize = 1024;

    using FontList = std::vector<std::shared_ptr<CFont>>;

    CFontRenderer(FontList fonts, std::shared_ptr<ISurfaceFactory> surfaceFactory);
    virtual ~CFontRenderer();
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;

    virtual int32_t getCharset() const { return m_charset; }
    // Stores the character-set code and hands it to every font.
    virtual void setCharset(int32_t code);

    // Stores face, size and the four style bits, then asks each font in list
    // order to create the font; the first that does not refuse becomes the
    // current font. True when every font refused (the current font is then
    // unchanged).
    bool setFont(const std::string& face, int gdiCharset, uint8_t size, bool bold, bool italic,
                 bool underline, bool strikeout);
    void setShadow(bool on) { setBit(kShadow, on); }
    void setOutline(bool on) { setBit(kOutline, on); }

    const std::string& getFace() const { return m_face; }
    uint8_t getSize() const { return m_size; }
    uint8_t getStyle() const { return m_style; }
    bool isBold() const { return m_style & kBold; }
    bool isItalic() const { return m_style & kItalic; }
    bool isUnderline() const { return m_style & kUnderline; }
    bool isStrikeout() const { return m_style & kStrikeout; }
    bool isShadow() const { return m_style & kShadow; }
    bool isOutline() const { return m_style & kOutline; }
    // The font that setFont chose last; null before the first success.
    const std::shared_ptr<CFont>& getCurrentFont() const { return m_current; }

    // The cell of `code` in the current face, size and style, in the text,
    // shadow and outline colours (0xRRGGBB). Empty for code 0, without a
    // current font, or when the font has no glyph (nothing is cached then).
    CClippedSurface renderGlyph(uint16_t code, uint32_t color, uint32_t shadowColor,
                                uint32_t outlineColor);

    // The code of the character at `text` under the current character set.
    uint16_t getCharCode(const char* text) const;

    // Process-wide state, for tests and measurements: cached cells, atlas
    // size buckets in use, and forgetting both (cells already handed out
    // keep their pages).
    static size_t glyphCacheSize();
    static size_t atlasCount();
    static void clearCaches();

  private:
    void setBit(uint8_t bit, bool on) { m_style = on ? (m_style | bit) : (m_style & ~bit); }
    CClippedSurface drawGlyph(uint16_t code, const CGlyphBitmap& glyph, uint32_t color,
                              uint32_t shadowColor, uint32_t outlineColor);

    FontList m_fonts;
    std::shared_ptr<ISurfaceFactory> m_surfaceFactory;
    std::shared_ptr<CFont> m_current;
    int32_t m_charset = 0;
    std::string m_face;
    size_t m_faceHash = 0;
    uint8_t m_size = 0;
    uint8_t m_style = 0;
    std::vector<uint8_t> m_mask;
    std::vector<uint8_t> m_cellPixels;
    std::vector<uint8_t*> m_rows;
};

}  // namespace vantrel
