/*
 * Renders glyphs of the current font into cells of shared atlas pages and caches each finished
 * cell. setFont picks the first font class that can create the requested font; renderGlyph then
 * looks the glyph up by face, colours, style, size and code, and on a miss fetches the bitmap from
 * that font, draws it with drawGlyph into a cell from the atlas of its size bucket, and caches the
 * cell. The cache and the atlases are process-wide and shared by every renderer; clearCaches
 * empties both.
 */
#include "text/font_renderer.h"

#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "base/text_encoding.h"
#include "debug/log.h"
#include "text/char_codes.h"
#include "text/glyph_compose.h"

namespace vantrel {

namespace {

using CClippedSurface = CFontRenderer::CClippedSurface;

// Cache key: face, the three colours and the style word (style byte << 24 |
// size << 16 | code). The face's hash is kept with it so that lookups do not
// hash the face string again.
struct GlyphCacheKey {
    // Owns a copy of the face, so stored keys do not depend on the renderer that made them.
    std::string face;
    size_t faceHash;
    uint32_t color;
    uint32_t shadowColor;
    uint32_t outlineColor;
    uint32_t style;
};

// The same fields with the face borrowed, for lookups that allocate nothing.
struct GlyphCacheProbe {
    std::string_view face;
    size_t faceHash;
    uint32_t color;
    uint32_t shadowColor;
    uint32_t outlineColor;
    uint32_t style;
};

// Both key types hash the same fields the same way, which lets find take a probe without building
// a key.
struct GlyphCacheHash {
    using is_transparent = void;
    static size_t mix(size_t faceHash, uint32_t color, uint32_t shadow, uint32_t outline,
                      uint32_t style) {
        // The face string itself is never hashed here; only its stored hash is mixed with the
        // other fields.
        uint64_t h = faceHash ^ (uint64_t(style) * 0x9E3779B97F4A7C15ull);
        h ^= (uint64_t(color) << 32 | shadow) * 0xC2B2AE3D27D4EB4Full;
        h ^= uint64_t(outline) * 0x165667B19E3779F9ull;
        return size_t(h ^ (h >> 29));
    }
    size_t operator()(const GlyphCacheKey& k) const {
        return mix(k.faceHash, k.color, k.shadowColor, k.outlineColor, k.style);
    }
    size_t operator()(const GlyphCacheProbe& k) const {
        return mix(k.faceHash, k.color, k.shadowColor, k.outlineColor, k.style);
    }
};

struct GlyphCacheEqual {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return a.style == b.style && a.color == b.color && a.shadowColor == b.shadowColor &&
               a.outlineColor == b.outlineColor &&
               std::string_view(a.face) == std::string_view(b.face);
    }
};

using GlyphCache =
    std::unordered_map<GlyphCacheKey, CClippedSurface, GlyphCacheHash, GlyphCacheEqual>;

// Process-wide for the whole run: cells and the atlas of each size bucket
// (size / 8, so sizes 16-23 share pages).
struct CGlyphState {
    GlyphCache cache;
    // Size / 8 indexes this array, so every uint8_t size from 0 to 255 has a slot.
    std::array<std::unique_ptr<CFontRenderer::CAtlas>, 256 / 8> atlases;
};

CGlyphState& glyphState() {
    static CGlyphState state;
    return state;
}

}  // namespace

// ---------------------------------------------------------------- CAtlas

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<ISurfaceFactory> surfaceFactory)
    : m_surfaceFactory(std::move(surfaceFactory)) {}

SurfacePtr CFontRenderer::CAtlas::newPage(int32_t width, int32_t height) {
    if (!m_surfaceFactory) return nullptr;
    SurfacePtr page = m_surfaceFactory->Create();
    // A page that cannot be created or initialised gives a null pointer, and allocate then returns
    // an empty cell.
    if (!page || page->Init(width, height, ISurface::PIXEL_32, 0)) return nullptr;
    // New pages are cleared, so any pixel of a cell that is not copied over stays as cleared.
    page->Lock();
    page->Clear();
    page->Unlock();
    return page;
}

CClippedSurface CFontRenderer::CAtlas::allocate(int32_t w, int32_t h) {
    // Zero or negative sizes get no cell.
    if (w <= 0 || h <= 0) return {};
    // A cell larger than a page gets a page of its own, sized exactly to it; the shared page and
    // its cursor are left as they were.
    if (w > m_pageWidth || h > m_pageHeight) {
        SurfacePtr own = newPage(w, h);
        return own ? CClippedSurface(own, 0, 0, w, h) : CClippedSurface();
    }
    // Shelf packing: when the cell does not fit the rest of the row, a new row starts below the
    // tallest cell of the current one, one pixel lower.
    if (m_cursorX + w > m_pageWidth) {
        m_cursorX = 0;
        m_cursorY += m_shelfHeight + 1;
        m_shelfHeight = 0;
    }
    // When no page exists yet or the new row would run off the bottom, a fresh page starts at its
    // top-left corner.
    if (!m_page || m_cursorY + h > m_pageHeight) {
        SurfacePtr page = newPage(m_pageWidth, m_pageHeight);
        if (!page) return {};
        m_page = std::move(page);
        m_cursorX = 0;
        m_cursorY = 0;
    }
    m_shelfHeight = std::max(m_shelfHeight, h);
    CClippedSurface cell(m_page, m_cursorX, m_cursorY, w, h);
    // Cells on a row are one pixel apart.
    m_cursorX += w + 1;
    return cell;
}

// ---------------------------------------------------------- CFontRenderer

CFontRenderer::CFontRenderer(FontList fonts, std::shared_ptr<ISurfaceFactory> surfaceFactory)
    : m_fonts(std::move(fonts)), m_surfaceFactory(std::move(surfaceFactory)) {
    // Keeps m_faceHash matching m_face from the start, as the cache relies on.
    m_faceHash = std::hash<std::string_view>()(m_face);
}

CFontRenderer::~CFontRenderer() = default;

void CFontRenderer::setCharset(int32_t code) {
    m_charset = code;
    // Every font class gets the same code, so any of them chosen later reads codes the same way.
    for (const std::shared_ptr<CFont>& font : m_fonts)
        if (font) font->setCharset(code);
}

bool CFontRenderer::setFont(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                            bool italic, bool underline, bool strikeout) {
    m_face = face;
    m_faceHash = std::hash<std::string_view>()(m_face);
    m_size = size;
    // The style bits and the face are stored even when no font can be created.
    setBit(kBold, bold);
    setBit(kItalic, italic);
    setBit(kUnderline, underline);
    setBit(kStrikeout, strikeout);
    for (const std::shared_ptr<CFont>& font : m_fonts) {
        // create returns true on failure, so the first class that succeeds becomes current.
        if (font && !font->create(face, gdiCharset, size, bold, italic)) {
            m_current = font;
            return false;
        }
    }
    // m_current is left unchanged here, so glyphs keep coming from the font chosen before.
    log(3, "フォント %s (%d) を作成できません。", displayName(face).c_str(), int(size));
    return true;
}

uint16_t CFontRenderer::getCharCode(const char* text) const {
    return decodeCharCode(text, m_charset);
}

CClippedSurface CFontRenderer::renderGlyph(uint16_t code, uint32_t color, uint32_t shadowColor,
                                           uint32_t outlineColor) {
    if (!m_current || code == 0) return {};
    CGlyphState& state = glyphState();
    // Bold Shift_JIS code 0x8140 at size 24 with a style byte of 0 gives 0x00188140; size is part
    // of the key because sizes in one bucket share an atlas.
    const uint32_t style = uint32_t(m_style) << 24 | uint32_t(m_size) << 16 | code;
    const GlyphCacheProbe probe{m_face, m_faceHash, color, shadowColor, outlineColor, style};
    const auto hit = state.cache.find(probe);
    if (hit != state.cache.end()) return hit->second;

    // The atlas of the bucket must exist before drawGlyph, which allocates from it without
    // checking.
    std::unique_ptr<CAtlas>& atlas = state.atlases[m_size / 8];
    if (!atlas) atlas = std::make_unique<CAtlas>(m_surfaceFactory);

    CGlyphBitmap glyph;
    // Failures are not cached, so a missing glyph is asked for again on every call.
    if (m_current->getGlyph(code, glyph)) return {};
    CClippedSurface cell = drawGlyph(code, glyph, color, shadowColor, outlineColor);
    if (cell.empty()) return {};
    state.cache.emplace(GlyphCacheKey{m_face, m_faceHash, color, shadowColor, outlineColor, style},
                        cell);
    return cell;
}

CClippedSurface CFontRenderer::drawGlyph(uint16_t code, const CGlyphBitmap& glyph, uint32_t color,
                                         uint32_t shadowColor, uint32_t outlineColor) {
    CGlyphStyle style;
    style.shadow = isShadow();
    style.outline = isOutline();
    style.underline = isUnderline();
    style.strikeout = isStrikeout();
    style.color = color;
    style.shadowColor = shadowColor;
    style.outlineColor = outlineColor;
    style.underscoreSize = m_current->getUnderscoreSize();
    style.underscorePosition = m_current->getUnderscorePosition();
    style.strikeoutSize = m_current->getStrikeoutSize();
    style.strikeoutPosition = m_current->getStrikeoutPosition();

    const int32_t s = style.shadow ? 1 : 0;
    const int32_t o = style.outline ? 1 : 0;
    // A shadow adds one pixel to the right and below and an outline one on every side: an advance
    // of 12 and a height of 24 with both give a 15 by 27 cell.
    const int64_t width = int64_t(glyph.advance) + s + 2 * o;
    const int64_t height = int64_t(glyph.cellHeight) + s + 2 * o;
    if (width < 1 || height < 1) return {};
    if (width > kMaxCellSize || height > kMaxCellSize) {
        log(1, "フォント %s の文字 0x%04X は大きすぎるため描画しません (%lldx%lld)。",
            displayName(m_face).c_str(), unsigned(code), static_cast<long long>(width),
            static_cast<long long>(height));
        return {};
    }
    if (glyph.bytesPerPixel != 1 && glyph.bytesPerPixel != 4) return {};

    CClippedSurface cell =
        glyphState().atlases[m_size / 8]->allocate(int32_t(width), int32_t(height));
    if (cell.empty()) return {};
    // A plain space needs a cell for its width but no pixels, so it keeps the cleared page pixels.
    if (isSpaceCode(code, m_charset) && !style.underline && !style.strikeout) return cell;

    // Drawn in a small transparent buffer that stays in the processor's
    // cache, then copied row by row into the page.
    const size_t rowBytes = size_t(cell.width) * 4;
    // The scratch buffer and row pointers are reused between calls; assign clears every pixel to
    // zero first.
    m_cellPixels.assign(rowBytes * size_t(cell.height), 0);
    m_rows.resize(size_t(cell.height));
    for (int32_t y = 0; y < cell.height; ++y) m_rows[y] = m_cellPixels.data() + rowBytes * y;
    composeGlyph(glyph, style, m_rows.data(), cell.width, cell.height, m_mask);

    ISurface& page = *cell.surface;
    page.Lock();
    for (int32_t y = 0; y < cell.height; ++y) {
        uint8_t* line = page.GetLine(cell.y + y);
        // Pixels are 4 bytes, so the cell starts 4 * x bytes into the page row; rows with no line
        // are skipped.
        if (line) std::memcpy(line + 4 * cell.x, m_rows[y], rowBytes);
    }
    page.Unlock();
    return cell;
}

size_t CFontRenderer::glyphCacheSize() {
    return glyphState().cache.size();
}

size_t CFontRenderer::atlasCount() {
    size_t count = 0;
    for (const auto& atlas : glyphState().atlases)
        if (atlas) ++count;
    return count;
}

void CFontRenderer::clearCaches() {
    CGlyphState& state = glyphState();
    state.cache.clear();
    // The atlases are dropped along with the cache, and renderGlyph makes them again on demand.
    for (auto& atlas : state.atlases) atlas.reset();
}

}  // namespace vantrel
