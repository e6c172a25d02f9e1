#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file/pack_file.h"
#include "support/temp_dir.h"
#include "text/font.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/installed_fonts.h"
#include "text/rendered_font_file.h"

namespace vantrel::test {

// A glyph source with a fixed image: every code but `missing` gets the same
// glyph. Counts getGlyph calls.
class CFixedFont : public CFont {
  public:
    bool create(const std::string& face, int, uint8_t size, bool, bool) override {
        if (face != accepted) return true;
        m_size = size;
        return false;
    }
    bool getGlyph(uint16_t code, CGlyphBitmap& out) override {
        ++calls;
        if (code == missing) return true;
        out = glyph;
        out.pixels = glyph.pixels ? pixels.data() : nullptr;
        if (code == 0x20) out = CGlyphBitmap::blank(glyph.advance, glyph.cellHeight);
        return false;
    }
    void setLines(int underscoreSize, int underscorePosition, int strikeoutSize,
                  int strikeoutPosition) {
        m_underscoreSize = underscoreSize;
        m_underscorePosition = underscorePosition;
        m_strikeoutSize = strikeoutSize;
        m_strikeoutPosition = strikeoutPosition;
    }

    std::string accepted = "fixed";
    uint16_t missing = 0xFFFF;
    CGlyphBitmap glyph;
    std::vector<uint8_t> pixels;
    int calls = 0;
};

// Runs each test in a fresh game folder (the current directory) with empty
// glyph caches.
class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        CPackFile::clearCache();
        CFontRenderer::clearCaches();
        CFreeTypeFont::forgetFiles();
    }
    void TearDown() override {
        std::filesystem::current_path(m_oldCwd);
        CPackFile::clearCache();
        CFontRenderer::clearCaches();
    }

    // The installed Japanese Gothic font file (IPAGothic on the test machines).
    static std::string gothicFile() {
        CInstalledFace face;
        EXPECT_TRUE(findInstalledFont("ＭＳ ゴシック", 128, false, false, face));
        return face.file;
    }
    // Copies an installed font file into the game folder as `name`.
    void copyFont(const std::string& from, const std::string& name) {
        std::filesystem::create_directories((m_dir.path() / name).parent_path());
        std::filesystem::copy_file(from, m_dir.path() / name);
    }

    TempDir m_dir;
    std::filesystem::path m_oldCwd;
};

using RftEntries = std::map<uint16_t, std::string>;

inline void put32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = char(value >> (8 * i) & 0xFF);
}

// An ".rft" file of `magic` whose entries are `entries` (all other index
// entries are empty).
inline std::string buildRft(const std::string& magic, bool utf8, const RftEntries& entries) {
    const CRenderedFontFile::RangeTable* table = CRenderedFontFile::rangeTable(magic, utf8);
    size_t count = 0;
    for (const auto& range : *table) count += range.count();
    std::string index(8 * count, '\0'), data;
    for (const auto& [code, bytes] : entries) {
        const long position = CRenderedFontFile::indexPosition(*table, code);
        EXPECT_GE(position, 4) << code;
        put32(index, size_t(position - 4), uint32_t(4 + index.size() + data.size()));
        put32(index, size_t(position - 4) + 4, uint32_t(bytes.size()));
        data += bytes;
    }
    return magic + index + data;
}

// The 32-bit pixel at (x, y) of a cell, as 0xAARRGGBB.
inline uint32_t cellPixel(const CFontRenderer::CClippedSurface& cell, int x, int y) {
    const uint8_t* p = cell.surface->GetLine(cell.y + y) + 4 * (cell.x + x);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace vantrel::test
