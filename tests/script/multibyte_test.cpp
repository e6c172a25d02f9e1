/*
 * Checks that the scenario parser reads multi-byte characters as whole units, so a trail byte that
 * equals a marker byte never acts as that marker. It also checks that the charset argument decides
 * which bytes begin a multi-byte character. Each expectation is the one-line summary that
 * test::describe builds from blocks, labels and warnings.
 */
#include <gtest/gtest.h>

#include <string>

#include "parse_helpers.h"

namespace vantrel {
namespace {

using test::describe;

// Shift_JIS characters whose trail byte is one of the scenario's ASCII markers.
const std::string kTrailBracketOpen = "\x83\x5B";   // trail 0x5B '['
const std::string kTrailBracketClose = "\x83\x5D";  // trail 0x5D ']'
const std::string kTrailBackslash = "\x83\x5C";     // trail 0x5C '\'
const std::string kTrailAt = "\x81\x40";            // trail 0x40 '@' (full-width space)

// Each case places the same characters in a different spot (plain text, unquoted and quoted
// values, tag name, label, line-tag arguments, comment, escape, lua body), because each spot is
// read by its own scanning code.
TEST(MultiByteTest, ShiftJisTrailBytesAreNeverMarkers) {
    const std::string all = kTrailBracketOpen + kTrailBracketClose + kTrailBackslash + kTrailAt;
    // Names the positional arguments of the bg line tag, so "bg p,q" flattens to file and time
    // keys.
    const char* ini = "[bg]\n0=file\n1=time\n";
    struct {
        const char* what;
        std::string input;
        std::string expected;
    } cases[] = {
        {"text", all + "\n", "1:print,data," + all},
        {"text before a real @ and tag", kTrailAt + "@" + kTrailBackslash + "[r]",
         "1:print,data," + kTrailAt + " | 1:@ | 1:print,data," + kTrailBackslash + " | 1:r"},
        {"unquoted value", "[t v=" + kTrailBracketClose + kTrailBracketOpen + "]",
         "1:t,v," + kTrailBracketClose + kTrailBracketOpen},
        {"quoted value", "[t v=\"" + kTrailBackslash + "\"]", "1:t,v," + kTrailBackslash},
        {"tag name", "[" + kTrailBracketClose + "]", "1:" + kTrailBracketClose},
        {"label", "*" + kTrailBackslash + "\n[r]", "2:r | *" + kTrailBackslash + "=0"},
        {"line-tag arguments", "bg " + kTrailBackslash + "," + kTrailAt + "\n",
         "1:bg,file," + kTrailBackslash + ",time," + kTrailAt},
        {"comment", "1;" + kTrailBackslash + "\n2\n", "1:print,data,1 | 2:print,data,2"},
        {"escaped multi-byte character", "\\" + kTrailBackslash + "\n",
         "1:print,data," + kTrailBackslash},
        {"lua script", "[lua]" + kTrailBracketOpen + "/lua]x[/lua]",
         "1:lua,script," + kTrailBracketOpen + "/lua]x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(c.input, kShiftJis, ini), c.expected);
    }
}

// The same bytes split differently by character set: read as UTF-8, the byte before "[x]" swallows
// the '[' so no tag is seen, while read as Shift_JIS it stands alone and [x] becomes a tag.
TEST(MultiByteTest, LeadBytesFollowTheCharacterSet) {
    struct {
        const char* what;
        int charset;
        std::string input;
        std::string expected;
    } cases[] = {
        {"UTF-8 text around tags", kUtf8, "\xE3\x82\xBD[r]\xE3\x82\xBD@",
         "1:print,data,\xE3\x82\xBD | 1:r | 1:print,data,\xE3\x82\xBD | 1:@"},
        {"UTF-8 lead byte takes the next byte whole", kUtf8, "\xC3[x]\n", "1:print,data,\xC3[x]"},
        {"the same bytes under Shift_JIS", kShiftJis, "\xC3[x]\n", "1:print,data,\xC3 | 1:x"},
        {"EUC-JP lead byte", kEucJp, "\xA1@\n", "1:print,data,\xA1@"},
        {"half-width kana is single-byte in Shift_JIS", kShiftJis, "\xA1@\n",
         "1:print,data,\xA1 | 1:@"},
        {"cut-off character at the end", kUtf8, "1\xE3\x82", "1:print,data,1\xE3\x82"},
    };
    // No tag settings are passed, so describe builds the parser without them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(c.input, c.charset), c.expected);
    }
}

TEST(MultiByteTest, LineEndTableMatchesWholeCharacters) {
    // 」 in UTF-8 ends in 0x8D; the entry must match the whole character.
    const std::string close = "\xE3\x80\x8D";
    const std::string other = "\xE3\x82\x8D";  // same last byte, another character
    EXPECT_EQ(describe("[&scpsupport mode=add char=" + close + " command=@]\n1" + close + "\n1" +
                           other + "\n",
                       kUtf8),
              "2:print,data,1" + close + " | 2:@ | 3:print,data,1" + other);
}

}  // namespace
}  // namespace vantrel
