/*
 * Serves glyphs from pre-rendered font files. create finds the file for a face and pixel size and
 * records its metrics and whether it holds colour. getGlyph later reopens that file per character
 * code, loads the glyph image and hands back a bitmap. The pixels belong to the object's scratch
 * image or converted buffer, so the next getGlyph call may overwrite them. Both methods return
 * false on success and true on failure.
 */
#include "text/rendered_font.h"

#include "base/ini.h"
#include "graphics/image/graphic_loaders.h"
#include "text/char_codes.h"
#include "text/rendered_font_file.h"

namespace vantrel {

CRenderedFont::CRenderedFont(std::shared_ptr<CGraphicLoaders> loaders,
                             std::shared_ptr<CFileFactory> fileFactory)
    : m_loaders(std::move(loaders)), m_fileFactory(std::move(fileFactory)) {}

CRenderedFont::~CRenderedFont() = default;

// The charset code and the two flags are ignored. For example, face "A" at size 24 opens
// "A_24.rft".
bool CRenderedFont::create(const std::string& face, int, uint8_t size, bool, bool) {
    // Without a loader or a file factory there is nothing to read, so create fails.
    if (!m_loaders || !m_fileFactory) return true;
    const std::string name = face + "_" + std::to_string(size) + ".rft";
    CRenderedFontFile file(m_fileFactory);
    int32_t strikeoutSize = 0, strikeoutPosition = 0, underscoreSize = 0, underscorePosition = 0;
    bool color = false;
    if (!file.openEntry(name, 0)) {
        // Version 3: the information entry.
        std::string text(size_t(file.size()), '\0');
        // The entry's size sets the buffer, and the count actually read trims it.
        text.resize(file.read(text.data(), text.size()));
        CIni ini;
        ini.parse(text);
        strikeoutSize = ini.getInt("FONT", "STRIKEOUT_SIZE", 0);
        strikeoutPosition = ini.getInt("FONT", "STRIKEOUT_POSITION", 0);
        underscoreSize = ini.getInt("FONT", "UNDERSCORE_SIZE", 0);
        underscorePosition = ini.getInt("FONT", "UNDERSCORE_POSITION", 0);
        color = ini.getBool("FONT", "COLOR_32", false);
    } else if (file.openEntry(name, 0x41)) {
        return true;
    } else {
        color = file.isColor();
    }
    // Members are only assigned after a file opened, so a failed create leaves the previous font
    // in place.
    m_fileName = name;
    m_pixelSize = size;
    m_size = size;
    m_color = color;
    m_strikeoutSize = strikeoutSize;
    m_strikeoutPosition = strikeoutPosition;
    m_underscoreSize = underscoreSize;
    m_underscorePosition = underscorePosition;
    return false;
}

bool CRenderedFont::getGlyph(uint16_t code, CGlyphBitmap& glyph) {
    // Before any successful create there is no file name, so every glyph fails.
    if (m_fileName.empty()) return true;
    CRenderedFontFile file(m_fileFactory);
    if (file.openEntry(m_fileName, code) || file.getEntrySize() == 0) {
        // A missing or empty entry is still a glyph for spaces: size 25 gives a 13 by 25 blank for
        // code 0x20.
        if (code == 0x20) {
            glyph = CGlyphBitmap::blank((m_pixelSize + 1) / 2, m_pixelSize);
            return false;
        }
        if (isFullWidthSpace(code, m_charset)) {
            glyph = CGlyphBitmap::blank(m_pixelSize, m_pixelSize);
            return false;
        }
        return true;
    }
    // Failure here is a load error or an image without pixels.
    if (m_loaders->Load(&m_scratch, file) || !m_scratch.HasPixels()) return true;

    const int width = m_scratch.GetWidth();
    const int height = m_scratch.GetHeight();
    const int bits = m_scratch.GetPixelBits();
    const uint8_t* pixels = m_scratch.GetLine(0);
    const bool colorImage = bits != ISurface::PIXEL_8;
    // An 8-bit image in a colour font, or a non-8-bit image in a grey one, is converted; 24-bit
    // images are always converted.
    if (m_color != colorImage || bits == ISurface::PIXEL_24) {
        // Bring the image to the font's pixel kind.
        const size_t count = size_t(width) * height;
        m_converted.resize(count * (m_color ? 4 : 1));
        uint8_t* out = m_converted.data();
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* in = pixels + i * (colorImage ? 4 : 1);
            if (m_color && colorImage) {  // colour without alpha: opaque
                out[4 * i] = in[0];
                out[4 * i + 1] = in[1];
                out[4 * i + 2] = in[2];
                out[4 * i + 3] = 255;
            } else if (m_color) {  // grey: white with that coverage
                out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = 255;
                out[4 * i + 3] = in[0];
            } else if (bits == ISurface::PIXEL_32) {
                // A 32-bit source in a grey font keeps only its fourth byte as coverage.
                out[i] = in[3];
            } else {
                // The three channel bytes are averaged, so 30, 60, 90 gives 60.
                out[i] = uint8_t((in[0] + in[1] + in[2]) / 3);
            }
        }
        pixels = m_converted.data();
    }
    glyph = CGlyphBitmap();
    // The glyph points into m_converted or m_scratch rather than owning a copy.
    glyph.pixels = pixels;
    glyph.advance = glyph.width = width;
    glyph.cellHeight = glyph.rows = height;
    glyph.bytesPerPixel = m_color ? 4 : 1;
    glyph.pitch = glyph.bytesPerPixel * width;
    glyph.fitCell();
    return false;
}

}  // namespace vantrel
