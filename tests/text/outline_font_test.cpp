// Outline fonts: font files from the game data (CFreeTypeFont), installed
// fonts (CFontconfigFont) and the character codes both take.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "file/file_factory.h"
#include "font_fixture.h"
#include "text/char_codes.h"
#include "text/fontconfig_font.h"
#include "text/freetype_font.h"

namespace vantrel::test {
namespace {

// The face name "ＭＳ ゴシック" as a Shift_JIS scenario writes it.
const std::string kGothicShiftJis = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

long coverageSum(const CGlyphBitmap& g) {
    long sum = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) sum += g.pixels[long(y) * g.pitch + x];
    return sum;
}

std::vector<uint8_t> imageOf(const CGlyphBitmap& g) {
    std::vector<uint8_t> out;
    for (int y = 0; y < g.rows; ++y)
        out.insert(out.end(), g.pixels + long(y) * g.pitch, g.pixels + long(y) * g.pitch + g.width);
    return out;
}

TEST(CharCodes, DecodingAndConversion) {
    struct Case {
        const char* text;
        int charset;
        uint16_t code;
    };
    const Case decoding[] = {
        {"A", 0, 0x41},
        {"\x82\xA0", 0, 0x82A0},          // あ in Shift_JIS
        {"\xB1", 0, 0xB1},                // half-width ｱ
        {"\x81\x40", 0, 0x8140},          // full-width space
        {"\xE3\x81\x82", 2, 0x3042},      // あ in UTF-8
        {"\xC3\xA9", 2, 0xE9},            // é
        {"\xF0\x9F\x98\x80", 2, 0xD83D},  // beyond U+FFFF: the high surrogate
        {"\xE3\x81", 2, 0xE3},            // cut short by the terminating NUL
        {"\x80", 2, 0x80},                // stray continuation byte
        {"A", 3, 0},                      // unknown character set
    };
    for (const Case& c : decoding) EXPECT_EQ(decodeCharCode(c.text, c.charset), c.code) << c.text;

    EXPECT_EQ(fontCodeToUnicode(0x82A0, 0), 0x3042u);
    EXPECT_EQ(fontCodeToUnicode(0x8140, 0), 0x3000u);
    EXPECT_EQ(fontCodeToUnicode(0xB1, 0), 0xFF71u);  // half-width katakana are converted too
    EXPECT_EQ(fontCodeToUnicode(0x41, 0), 0x41u);
    EXPECT_EQ(fontCodeToUnicode(0x8100, 0), 0u);  // not a character
    EXPECT_EQ(fontCodeToUnicode(0x3042, 2), 0x3042u);
    EXPECT_EQ(fontCodeToUnicode(0xD83D, 2), 0u);
    EXPECT_EQ(fontCodeToUnicode(0xA4A2, 1), 0u);  // EUC-JP is not rendered

    EXPECT_TRUE(isSpaceCode(0x20, 2));
    EXPECT_TRUE(isSpaceCode(0x8140, 0));
    EXPECT_FALSE(isSpaceCode(0x8140, 2));
    EXPECT_TRUE(isSpaceCode(0x3000, 2));
}

using OutlineFontTest = FontTest;

TEST_F(OutlineFontTest, FontFileFromGameData) {
    copyFont(gothicFile(), "font/gothic.ttf");
    m_dir.write("font/notafont.ttf", std::string(4096, 'x'));
    m_dir.write("font/empty.ttf", "");
    CFreeTypeFont font(std::make_shared<CVantrelPackFileFactory>());
    CGlyphBitmap glyph;
    EXPECT_TRUE(font.getGlyph('A', glyph));  // no face yet

    // Missing, non-font and empty files are refused.
    EXPECT_TRUE(font.create("font/missing.ttf", 128, 24, false, false));
    EXPECT_TRUE(font.create("font/notafont.ttf", 128, 24, false, false));
    EXPECT_TRUE(font.create("font/empty.ttf", 128, 24, false, false));
    ASSERT_FALSE(font.create("font/gothic.ttf", 128, 24, false, false));
    EXPECT_EQ(font.getSize(), 24);
    EXPECT_GT(font.getAscent(), 12);
    EXPECT_LT(font.getAscent(), 24);
    // Underline and strike-out lines from the font, inside the cell.
    EXPECT_GE(font.getUnderscoreSize(), 1);
    EXPECT_LE(font.getUnderscorePosition() + font.getUnderscoreSize(), 24);
    EXPECT_GT(font.getUnderscorePosition(), font.getStrikeoutPosition());

    // Shift_JIS codes go through CP932; UTF-16 units are used as they are.
    font.setCharset(0);
    ASSERT_FALSE(font.getGlyph(0x82A0, glyph));
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.bytesPerPixel, 1);
    EXPECT_GE(glyph.advance, glyph.xOffset + glyph.width);
    EXPECT_GT(coverageSum(glyph), 0);
    const std::vector<uint8_t> shiftJis = imageOf(glyph);
    font.setCharset(2);
    ASSERT_FALSE(font.getGlyph(0x3042, glyph));
    EXPECT_EQ(imageOf(glyph), shiftJis);

    // Switching back to a file read before takes it from memory.
    copyFont(gothicFile(), "font/second.ttf");
    ASSERT_FALSE(font.create("font/second.ttf", 128, 20, false, false));
    std::filesystem::remove(m_dir.path() / "font/gothic.ttf");
    CPackFile::clearCache();
    ASSERT_FALSE(font.create("font/gothic.ttf", 128, 24, false, false));

    // A refused file leaves the face in place.
    EXPECT_TRUE(font.create("font/notafont.ttf", 128, 30, false, false));
    ASSERT_FALSE(font.getGlyph(0x3042, glyph));
    EXPECT_EQ(imageOf(glyph), shiftJis);
    EXPECT_EQ(font.getSize(), 24);
}

TEST_F(OutlineFontTest, WindowsNamesMapToInstalledFaces) {
    CInstalledFace gothic, gothicSjis, proportional, mincho, unknown, dejavu;
    ASSERT_TRUE(findInstalledFont("ＭＳ ゴシック", 128, false, false, gothic));
    ASSERT_TRUE(findInstalledFont(kGothicShiftJis, 128, false, false, gothicSjis));
    ASSERT_TRUE(findInstalledFont("ＭＳ Ｐゴシック", 128, false, false, proportional));
    ASSERT_TRUE(findInstalledFont("ＭＳ 明朝", 128, false, false, mincho));
    ASSERT_TRUE(findInstalledFont("No Such Face 123", 128, false, false, unknown));
    ASSERT_TRUE(findInstalledFont("DejaVu Sans", 0, false, false, dejavu));
    EXPECT_EQ(gothic.family, "IPAGothic");
    EXPECT_EQ(gothicSjis.file, gothic.file);
    EXPECT_EQ(proportional.family, "IPAPGothic");
    EXPECT_EQ(mincho.family, "IPAMincho");
    EXPECT_EQ(unknown.file, gothic.file);
    EXPECT_EQ(dejavu.family, "DejaVu Sans");

    // No bold face is installed: the regular one is used (and emboldened).
    CInstalledFace bold;
    ASSERT_TRUE(findInstalledFont("ＭＳ ゴシック", 128, true, true, bold));
    EXPECT_EQ(bold.file, gothic.file);
}

TEST_F(OutlineFontTest, InstalledFontMetricsAndGlyphs) {
    CFontconfigFont font;
    ASSERT_FALSE(font.create("ＭＳ ゴシック", 128, 24, false, false));
    EXPECT_EQ(font.getFontFile(), gothicFile());
    const int ascent = font.getAscent();
    EXPECT_GT(ascent, 12);
    EXPECT_LT(ascent, 24);
    // Lines from the font: the underline below the baseline (this face puts
    // it at its descender line, so it is kept on the last rows of the cell),
    // the strike-out above the baseline.
    EXPECT_GE(font.getUnderscoreSize(), 1);
    EXPECT_GE(font.getUnderscorePosition(), ascent);
    EXPECT_EQ(font.getUnderscorePosition() + font.getUnderscoreSize(), 24);
    EXPECT_GE(font.getStrikeoutSize(), 1);
    EXPECT_GT(font.getStrikeoutPosition(), 0);
    EXPECT_LT(font.getStrikeoutPosition(), ascent);
    // A fixed-pitch Japanese face: half-width space half an em, full-width one em.
    EXPECT_EQ(font.getFullWidthSpaceAdvance(), 2 * font.getSpaceAdvance());
    EXPECT_GE(font.getFullWidthSpaceAdvance(), 20);

    CGlyphBitmap glyph;
    font.setCharset(0);
    ASSERT_FALSE(font.getGlyph(0x20, glyph));
    EXPECT_EQ(glyph.advance, font.getSpaceAdvance());
    EXPECT_EQ(glyph.cellHeight, 24);
    EXPECT_EQ(glyph.width, 0);
    ASSERT_FALSE(font.getGlyph(0x8140, glyph));
    EXPECT_EQ(glyph.advance, font.getFullWidthSpaceAdvance());

    // 漢 as Shift_JIS and as UTF-16 gives the same image.
    ASSERT_FALSE(font.getGlyph(0x8ABF, glyph));
    EXPECT_EQ(glyph.cellHeight, 24);
    const long regular = coverageSum(glyph);
    EXPECT_GT(regular, 0);
    const std::vector<uint8_t> kanji = imageOf(glyph);
    font.setCharset(2);
    ASSERT_FALSE(font.getGlyph(0x6F22, glyph));
    EXPECT_EQ(imageOf(glyph), kanji);
    EXPECT_TRUE(font.getGlyph(0xD800, glyph));  // a lone surrogate half
    font.setCharset(1);
    EXPECT_TRUE(font.getGlyph(0x41, glyph));  // EUC-JP is not rendered
    font.setCharset(0);
    EXPECT_TRUE(font.getGlyph(0x8100, glyph));  // no such character

    // Bold is synthesised: more ink; italic slants the same ink.
    ASSERT_FALSE(font.create("ＭＳ ゴシック", 128, 24, true, false));
    ASSERT_FALSE(font.getGlyph(0x8ABF, glyph));
    EXPECT_GT(coverageSum(glyph), regular + regular / 10);
    ASSERT_FALSE(font.create("ＭＳ ゴシック", 128, 24, false, true));
    ASSERT_FALSE(font.getGlyph(0x8ABF, glyph));
    EXPECT_NE(imageOf(glyph), kanji);
    EXPECT_NEAR(double(coverageSum(glyph)), double(regular), regular * 0.1);

    // A Latin face takes kana it lacks from the Japanese face.
    ASSERT_FALSE(font.create("DejaVu Sans", 0, 24, false, false));
    EXPECT_NE(font.getFontFile(), gothicFile());
    font.setCharset(2);
    ASSERT_FALSE(font.getGlyph(0x3042, glyph));
    EXPECT_GT(coverageSum(glyph), 0);
}

TEST_F(OutlineFontTest, EnumerateFontFaces) {
    std::vector<std::string> all;
    enumerateFontFaces(all, true, false, false, false);
    auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(all, "DejaVu Sans"));
    EXPECT_TRUE(has(all, "IPAゴシック"));  // listed under its Japanese family name
    EXPECT_FALSE(has(all, "IPAGothic"));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());

    std::vector<std::string> japanese;
    enumerateFontFaces(japanese, true, true, false, true);
    EXPECT_TRUE(has(japanese, "IPAゴシック"));
    EXPECT_TRUE(has(japanese, "IPA Pゴシック"));
    EXPECT_FALSE(has(japanese, "DejaVu Sans"));

    // Fixed pitch includes the dual-width Japanese faces.
    std::vector<std::string> fixed;
    enumerateFontFaces(fixed, true, true, true, false);
    EXPECT_TRUE(has(fixed, "IPAゴシック"));
    EXPECT_TRUE(has(fixed, "DejaVu Sans Mono"));
    EXPECT_FALSE(has(fixed, "IPA Pゴシック"));
    EXPECT_FALSE(has(fixed, "DejaVu Sans"));

    // Names already in the list are not added again.
    std::vector<std::string> list = {"IPAゴシック"};
    enumerateFontFaces(list, true, true, true, true);
    EXPECT_EQ(std::count(list.begin(), list.end(), "IPAゴシック"), 1);
    EXPECT_EQ(list.front(), "IPAゴシック");
}

}  // namespace
}  // namespace vantrel::test
