/*
 * Resolves a face name to an installed font file through findInstalledFont, opens it with
 * FreeType, sizes it by cell height and hands back 8-bit coverage glyphs. create either keeps the
 * open main face when the same file and index come back, or opens a new one before closing the
 * old, then resets the fallback and recomputes ascent, line metrics and space advances. getGlyph
 * maps the code to Unicode, tries the main face, and opens the fallback face lazily, once per
 * create, for characters the main face lacks. As with every font class here, a true result means
 * refusal.
 */
#include "text/fontconfig_font.h"

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include "text/char_codes.h"
#include "text/installed_fonts.h"

namespace vantrel {

namespace {

// The face name whose stand-in supplies characters a face lacks.
const char* const kFallbackFace = "ＭＳ ゴシック";
// The GDI character-set code passed with the fallback face name.
constexpr int kShiftJisCharset = 128;

// 26.6 pixels to whole pixels, to the nearest.
int32_t roundPixels(FT_Long value) {
    // Adding 32, half of 64, before the shift rounds to the nearest pixel: 95 gives 127 >> 6 = 1
    // and 96 gives 128 >> 6 = 2.
    return static_cast<int32_t>((value + 32) >> 6);
}

// The height is in 26.6 units, so size 16 asks for 1024; the zero width and resolutions leave
// FreeType to use the height as pixels for both axes.
bool requestCellSize(FT_Face face, uint8_t size) {
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = static_cast<FT_Long>(size) * 64;
    return FT_Request_Size(face, &request) == 0;
}

}  // namespace

CFontconfigFont::CFontconfigFont() = default;

CFontconfigFont::~CFontconfigFont() {
    closeFace(m_fallback);
    closeFace(m_main);
}

bool CFontconfigFont::openFace(const std::string& file, int index, bool bold, bool italic,
                               CFace& out) const {
    // Reset first so that a failed open leaves `out` with a null face, which closeFace then
    // ignores.
    out = CFace();
    if (!m_library.get() || FT_New_Face(m_library.get(), file.c_str(), index, &out.face) != 0)
        return false;
    // Styles the face does not have are synthesised.
    out.embolden = bold && !(out.face->style_flags & FT_STYLE_FLAG_BOLD);
    out.oblique = italic && !(out.face->style_flags & FT_STYLE_FLAG_ITALIC);
    return true;
}

void CFontconfigFont::closeFace(CFace& face) {
    if (face.face) FT_Done_Face(face.face);
    // Clears the synthesis flags too, so a closed slot never carries the styles of its last face.
    face = CFace();
}

int32_t CFontconfigFont::advanceOf(FT_Face face, uint32_t unicode) const {
    const FT_UInt index = FT_Get_Char_Index(face, unicode);
    // Index 0 is the missing glyph; the 0 returned makes create fall back to other widths.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return 0;
    return roundPixels(face->glyph->advance.x);
}

bool CFontconfigFont::create(const std::string& face, int gdiCharset, uint8_t size, bool bold,
                             bool italic) {
    CInstalledFace found;
    // A zero size or an unresolvable face refuses and leaves the current face and metrics
    // untouched.
    if (size == 0 || !findInstalledFont(face, gdiCharset, bold, italic, found)) return true;
    if (m_main.face && found.file == m_file && found.index == m_index) {
        // The same installed face in another size or style: keep it open
        // (a message layer switches between text and ruby sizes often).
        if (!requestCellSize(m_main.face, size)) {
            // Puts the face back at the previous size so that it still matches m_size after the
            // refusal.
            requestCellSize(m_main.face, m_size);
            return true;
        }
        // The synthesis flags are recomputed because bold and italic may differ from the previous
        // create.
        m_main.embolden = bold && !(m_main.face->style_flags & FT_STYLE_FLAG_BOLD);
        m_main.oblique = italic && !(m_main.face->style_flags & FT_STYLE_FLAG_ITALIC);
    } else {
        CFace opened;
        // The new face is opened and sized before the old one is closed, so any failure here keeps
        // the previous face usable.
        if (!openFace(found.file, found.index, bold, italic, opened)) return true;
        if (!requestCellSize(opened.face, size)) {
            closeFace(opened);
            return true;
        }
        closeFace(m_main);
        m_main = opened;
        m_file = found.file;
        m_index = found.index;
    }
    // The fallback was sized for the old size and style, so it is closed and marked untried; the
    // next missing character looks it up again.
    closeFace(m_fallback);
    m_fallbackTried = false;
    m_size = size;
    m_bold = bold;
    m_italic = italic;

    const FT_Face f = m_main.face;
    m_ascent = scaledAscent(f);
    const CLineMetrics lines = lineMetrics(f, m_ascent, size);
    m_underscoreSize = lines.underscoreSize;
    m_underscorePosition = lines.underscorePosition;
    m_strikeoutSize = lines.strikeoutSize;
    m_strikeoutPosition = lines.strikeoutPosition;

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    m_spaceAdvance = advanceOf(f, 0x20);
    // FreeType marks a missing OS/2 table with version 0xFFFF; the average width then stands in
    // for a face without a space glyph.
    if (m_spaceAdvance <= 0 && os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        m_spaceAdvance = roundPixels(FT_MulFix(os2->xAvgCharWidth, f->size->metrics.x_scale));
    // Last resort, half the cell rounded up: size 15 gives 8.
    if (m_spaceAdvance <= 0) m_spaceAdvance = (size + 1) / 2;
    m_fullWidthSpaceAdvance = advanceOf(f, 0x3000);
    if (m_fullWidthSpaceAdvance <= 0) m_fullWidthSpaceAdvance = 2 * m_spaceAdvance;
    return false;
}

bool CFontconfigFont::loadFallback() {
    // Only one lookup per create; later calls just report whether that lookup opened a face.
    if (m_fallbackTried) return m_fallback.face != nullptr;
    m_fallbackTried = true;
    CInstalledFace found;
    // A fallback resolving to the main face's own file would add no characters, so it is refused.
    if (!findInstalledFont(kFallbackFace, kShiftJisCharset, m_bold, m_italic, found) ||
        found.file == m_file)
        return false;
    if (!openFace(found.file, found.index, m_bold, m_italic, m_fallback)) return false;
    if (!requestCellSize(m_fallback.face, m_size)) {
        closeFace(m_fallback);
        return false;
    }
    return true;
}

bool CFontconfigFont::getGlyph(uint16_t code, CGlyphBitmap& glyph) {
    // Other character sets, or no face yet, refuse every code.
    if (!m_main.face || (m_charset != 0 && m_charset != 2)) return true;
    const uint32_t unicode = fontCodeToUnicode(code, m_charset);
    CFace* face = &m_main;
    FT_UInt index = unicode ? FT_Get_Char_Index(m_main.face, unicode) : 0;
    if (unicode && index == 0 && loadFallback()) {
        index = FT_Get_Char_Index(m_fallback.face, unicode);
        // When the fallback lacks the character too, the main face stays selected with index 0, so
        // nothing is drawn.
        if (index) face = &m_fallback;
    }

    glyph = CGlyphBitmap();
    bool drawn = false;
    // The outline is loaded first so oblique and emboldening can apply; the default load, which
    // may give an embedded bitmap, is the second try.
    if (index != 0 && (FT_Load_Glyph(face->face, index, FT_LOAD_NO_BITMAP) == 0 ||
                       FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT) == 0)) {
        const FT_GlyphSlot slot = face->face->glyph;
        // Bitmap slots cannot be synthesised and are drawn as they are.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (face->oblique) FT_GlyphSlot_Oblique(slot);
            if (face->embolden) FT_GlyphSlot_Embolden(slot);
        }
        // A glyph counts as drawn only when it has pixels; empty images fall through to the space
        // handling below.
        if ((slot->format == FT_GLYPH_FORMAT_BITMAP ||
             FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) &&
            coverageOf(slot->bitmap, m_scratch, glyph.pixels, glyph.pitch) && glyph.pixels) {
            // The advance is truncated here, unlike the rounded space advances.
            glyph.advance = static_cast<int32_t>(slot->advance.x >> 6);
            glyph.cellHeight = m_size;
            glyph.xOffset = slot->bitmap_left;
            // Converts the baseline-relative top to a row from the cell top: ascent 13 and
            // bitmap_top 10 give row 3.
            glyph.yOffset = m_ascent - slot->bitmap_top;
            glyph.width = static_cast<int32_t>(slot->bitmap.width);
            glyph.rows = static_cast<int32_t>(slot->bitmap.rows);
            glyph.bytesPerPixel = 1;
            glyph.fitCell();
            drawn = true;
        }
    }
    if (!drawn) {
        // Nothing to draw: only the spaces still move the pen.
        glyph = CGlyphBitmap();
        // Only the two kinds of space get an image-less glyph; any other unrenderable code
        // refuses.
        if (code == 0x20) {
            glyph = CGlyphBitmap::blank(m_spaceAdvance, m_size);
        } else if (isFullWidthSpace(code, m_charset)) {
            glyph = CGlyphBitmap::blank(m_fullWidthSpaceAdvance, m_size);
        } else {
            return true;
        }
    }
    // A glyph with no width or no height is still refused, even after fitCell.
    return glyph.advance < 1 || glyph.cellHeight < 1;
}

}  // namespace vantrel
