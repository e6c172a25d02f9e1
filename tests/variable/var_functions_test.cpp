// The text, digest and time helpers behind the `var` tag's functions.
#include <gtest/gtest.h>

#include "base/charset.h"
#include "support/temp_dir.h"
#include "variable/digests.h"
#include "variable/text_codecs.h"
#include "variable/time_format.h"

namespace vantrel {
namespace {

struct TextCase {
    std::string (*function)(std::string_view);
    std::string input, expected;
};

TEST(VarFunctions, TextTransformations) {
    using namespace std::string_literals;
    const TextCase cases[] = {
        {urlEncode, "a b~-._Z9", "a%20b~-._Z9"},
        {urlEncode, "/?&=+\xE3\x81\x82", "%2F%3F%26%3D%2B%E3%81%82"},
        {urlDecode, "a+b%41%4a%e3%81%82", "a bAJ\xE3\x81\x82"},
        // strtol stops at the first character that is no digit; both
        // characters are used up all the same.
        {urlDecode, "%4G1",
         "\x04"
         "1"},
        {urlDecode, "%zz!", "\0!"s},
        {urlDecode, "% 5x", "\x05x"},
        // Fewer than two characters left at the end.
        {urlDecode, "a%4", "a\x04"},
        {urlDecode, "a%", "a\0"s},
        {base64Encode, "", ""},
        {base64Encode, "f", "Zg=="},
        {base64Encode, "fo", "Zm8="},
        {base64Encode, "foo", "Zm9v"},
        {base64Encode, "foobar", "Zm9vYmFy"},
        {base64Encode, "\xFF\xFE\xFD\xFC", "//79/A=="},
        {characterReferenceToUtf8, "&#65;&#x3042;", "A\xE3\x81\x82"},
        {characterReferenceToUtf8, "x&#X41!y&#233", "xAy\xC3\xA9"},
        // Cut to 16 bits: 65537 is U+0001.
        {characterReferenceToUtf8, "&#65537;", "\x01"},
        // A surrogate pair makes one character; a lone half does not.
        {characterReferenceToUtf8, "&#xD83D;&#xDE00;", "\xF0\x9F\x98\x80"},
        {characterReferenceToUtf8, "&#xD83D;a&#xDE00;",
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD"},
        {characterReferenceToUtf8, "a&b#&", "a&b#&"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.function(c.input), c.expected) << c.input;
}

TEST(VarFunctions, HmacSha1SignsWithKeysOfTwentyBytesOrMore) {
    EXPECT_EQ(hmacSha1Base64("Hi There", std::string(20, '\x0b')), "thcxhlUFcmTii8C2+zeMjvFGvgA=");
    // A key longer than the block is hashed first.
    EXPECT_EQ(hmacSha1Base64("Test Using Larger Than Block-Size Key - Hash Key First",
                             std::string(80, '\xaa')),
              "qkrl4VJy0A6VcFY3zoo7Ve1AIRI=");
    EXPECT_EQ(hmacSha1Base64("msg", std::string(64, 'k')), "GzcpVcUWK4uiChl0gzSY0/fscoo=");
    EXPECT_EQ(hmacSha1Base64("Hi There", std::string(19, '\x0b')), "");
}

TEST(VarFunctions, FileCrcOverWholeFilesAndPieceBoundaries) {
    test::TempDir dir;
    struct Case {
        std::string content;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926},
        {std::string(1048576, '\0'), 0xA738EA1C},
        {std::string(1048577, '\0'), 0xC6A48B28},
    };
    for (const Case& c : cases) {
        dir.write("f.bin", c.content);
        uint32_t crc = 1;
        ASSERT_FALSE(fileCrc32((dir.path() / "f.bin").string(), crc)) << c.content.size();
        EXPECT_EQ(crc, c.crc) << c.content.size();
    }
    uint32_t crc = 7;
    EXPECT_TRUE(fileCrc32((dir.path() / "missing").string(), crc));

    EXPECT_EQ(formatCrc(0, false, false), "0");
    EXPECT_EQ(formatCrc(0, true, true), "0x0");
    EXPECT_EQ(formatCrc(0x0ABCDEF1, false, true), "ABCDEF1");
    EXPECT_EQ(formatCrc(0xABCDEF10, true, false), "0xabcdef10");
}

TEST(VarFunctions, TimeFormats) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    struct Case {
        std::string format;
        int charset;
        std::string expected;
    } cases[] = {
        {"", kShiftJis, "2024/03/05 07:08:09"},
        {"yy-M-d h:m:s", kShiftJis, "24-3-5 7:8:9"},
        // The long form wins: the single letters left over stay.
        {"yyyyy MMM", kShiftJis, "2024y 03M"},
        // 0x83 0x79 is one Shift_JIS character whose trail byte is "y".
        {"\x83\x79yyyy", kShiftJis,
         "\x83\x79"
         "2024"},
        {"\x83\x79yy", kShiftJis,
         "\x83\x79"
         "24"},
        // UTF-8 text steps by UTF-8 characters: 月 ends in 0x88, which as a
        // Shift_JIS lead byte would swallow the "d" after it.
        {"yyyy年MM月dd日", kUtf8, "2024年03月05日"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTime(c.format, t, c.charset), c.expected) << c.format;
}

}  // namespace
}  // namespace vantrel
