/*
 * Renders the font into an rft file held in memory until the end: a 4-byte magic such as "rft3",
 * an index of 8 bytes per code of the version's range table, then the entry data. Each stored
 * code's index slot gets the absolute file offset and length of its entry, little-endian; slots of
 * codes not stored stay zero. For rft3 the code 0 slot holds a text information entry. Every other
 * stored entry is a PNG of the glyph's whole cell from cellImage. A failed write removes the
 * partial output.
 */
#include "rft_builder.h"

#include <cstdio>
#include <memory>

#include "file/file_factory.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "text/freetype_font.h"
#include "text/rendered_font_file.h"

namespace vantrel {

namespace {

// Overwrites 4 bytes at `at`, low byte first, so out must already reach at + 4, as the pre-sized
// index does.
void put32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = char(value >> (8 * i) & 0xFF);
}

bool wanted(const CRftOptions& options, uint16_t code) {
    // Bounds are inclusive, and an empty list lets every code through.
    if (options.ranges.empty()) return true;
    for (const auto& [first, last] : options.ranges)
        if (code >= first && code <= last) return true;
    return false;
}

// The glyph as a whole-cell image: coverage placed at its offsets in a cell
// of advance x cell height, grey or in the colour with coverage as alpha.
// The glyph lies inside the cell (its offsets and the cell size are fitted).
bool cellImage(const CGlyphBitmap& glyph, bool color, uint32_t rgb, CSurface& surface) {
    // When Init reports failure (true), the caller skips the code and its entry stays empty.
    if (surface.Init(glyph.advance, glyph.cellHeight,
                     color ? ISurface::PIXEL_32 : ISurface::PIXEL_8, 0))
        return false;
    // Colour cells carry the colour everywhere, with alpha 0 outside the
    // glyph, so that scaled glyphs get no dark fringe.
    if (color)
        surface.Fill(rgb & 0xFFFFFF);
    else
        surface.Clear();
    for (int y = 0; y < glyph.rows; ++y) {
        const uint8_t* src = glyph.pixels + long(y) * glyph.pitch;
        uint8_t* dst = surface.GetLine(glyph.yOffset + y);
        for (int x = 0; x < glyph.width; ++x) {
            if (!color) {
                dst[glyph.xOffset + x] = src[x];
                continue;
            }
            // Bytes are B, G, R, then coverage as alpha. For example, rgb 0xFF8000 gives 00 80 FF.
            uint8_t* p = dst + 4 * (glyph.xOffset + x);
            p[0] = uint8_t(rgb & 0xFF);
            p[1] = uint8_t(rgb >> 8 & 0xFF);
            p[2] = uint8_t(rgb >> 16 & 0xFF);
            p[3] = src[x];
        }
    }
    return true;
}

}  // namespace

bool buildRenderedFont(const CRftOptions& options, const std::string& output, CRftResult& result,
                       std::string& error) {
    result = CRftResult();
    // Validates independently of the command line, so direct callers meet the same limits.
    if (options.size < 1 || options.size > 255) return error = "size must be 1 to 255", true;
    if (options.version < 0 || options.version > 3)
        return error = "version must be 0, 1, 2 or 3", true;
    // The utf8 and color flags only take effect in the versions that have them.
    const bool utf8 = options.version == 3 && options.utf8;
    const bool color = options.version == 2 || (options.version == 3 && options.color);
    const std::string magic = "rft" + std::to_string(options.version);
    const CRenderedFontFile::RangeTable* table = CRenderedFontFile::rangeTable(magic, utf8);

    CFreeTypeFont font(std::make_shared<CFileFactory>());
    font.setCharset(utf8 ? 2 : 0);
    if (font.create(options.fontFile, 128, uint8_t(options.size), false, false))
        return error = "cannot read " + options.fontFile + " as a font", true;

    size_t count = 0;
    for (const auto& range : *table) count += range.count();
    // One zeroed 8-byte slot per code of the table, whether or not the code is stored.
    std::string index(8 * count, '\0');
    std::string data;
    auto addEntry = [&](uint16_t code, const uint8_t* bytes, size_t size) {
        const long position = CRenderedFontFile::indexPosition(*table, code);
        // start counts the magic and the whole index, so offsets are from the file start: with 100
        // codes the index is 800 bytes and the first entry starts at 804.
        const uint64_t start = 4 + index.size() + data.size();
        if (start + size > UINT32_MAX) return false;
        // indexPosition also counts from the file start, so subtracting the 4-byte magic gives the
        // place within index.
        put32(index, size_t(position - 4), uint32_t(start));
        put32(index, size_t(position - 4) + 4, uint32_t(size));
        data.append(reinterpret_cast<const char*>(bytes), size);
        return true;
    };

    if (options.version == 3) {
        std::string info = "[FONT]\r\n";
        info += std::string("CHARSET=") + (utf8 ? "UTF-8" : "SHIFT_JIS") + "\r\n";
        info += "STRIKEOUT_SIZE=" + std::to_string(font.getStrikeoutSize()) + "\r\n";
        info += "STRIKEOUT_POSITION=" + std::to_string(font.getStrikeoutPosition()) + "\r\n";
        info += "UNDERSCORE_SIZE=" + std::to_string(font.getUnderscoreSize()) + "\r\n";
        info += "UNDERSCORE_POSITION=" + std::to_string(font.getUnderscorePosition()) + "\r\n";
        info += std::string("COLOR_32=") + (color ? "1" : "0") + "\r\n";
        // The glyph loop skips code 0, so this entry is never overwritten.
        addEntry(0, reinterpret_cast<const uint8_t*>(info.data()), info.size());
    }

    CSurface cell;
    CPng png;
    for (const auto& range : *table) {
        // A uint32_t loop variable lets a range ending at 0xFFFF finish instead of wrapping to 0.
        for (uint32_t code = range.first; code <= range.last; ++code) {
            if (code == 0 || !wanted(options, uint16_t(code)) || !font.hasGlyph(uint16_t(code)))
                continue;
            CGlyphBitmap glyph;
            // A glyph that cannot be fetched or placed only leaves an empty entry. A PNG encoding
            // failure, by contrast, aborts the build.
            if (font.getGlyph(uint16_t(code), glyph) || !cellImage(glyph, color, options.rgb, cell))
                continue;
            CPng::CBuffer encoded(1024);
            if (png.Save(&cell, encoded, -1)) return error = "cannot encode the glyph image", true;
            if (!addEntry(uint16_t(code), encoded.Data(), encoded.Size()))
                return error = "the font file would exceed 4 GB", true;
            ++result.glyphs;
        }
    }

    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out) return error = "cannot write " + output, true;
    const bool written = std::fwrite(magic.data(), 1, 4, out) == 4 &&
                         std::fwrite(index.data(), 1, index.size(), out) == index.size() &&
                         std::fwrite(data.data(), 1, data.size(), out) == data.size();
    // fclose is checked even when every write succeeded; on either failure the partial file is
    // removed.
    if (std::fclose(out) != 0 || !written) {
        std::remove(output.c_str());
        return error = "cannot write " + output, true;
    }
    result.bytes = 4 + index.size() + data.size();
    return false;
}

}  // namespace vantrel
