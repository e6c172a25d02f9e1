// Splitting a text at a delimiter with escapes (the `tag` tag's data, the
// `var` tag's explode), and the tag text that splits back into a block.
#include "script/explode.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Explode, SplitsAtTheDelimiterHonouringEscapesAndShiftJis) {
    using Items = std::vector<std::string>;
    struct Case {
        std::string source, delimiter, escape;
        Items items;
    } cases[] = {
        {"", ",", "\\", {""}},
        {"a,,b", ",", "\\", {"a", "", "b"}},
        {"a\\,b,c", ",", "\\", {"a,b", "c"}},
        {"a\\\\,b", ",", "\\", {"a\\", "b"}},
        // 0x95 0x5C is one Shift_JIS character: its trail byte is no escape.
        {"\x95\x5c,x", ",", "\\", {"\x95\x5c", "x"}},
        // A proper prefix of the delimiter at the very end still splits.
        {"a;", ";;", "\\", {"a", ""}},
        {"a;;b;c", ";;", "\\", {"a", "b;c"}},
        // An escaped line feed can still split.
        {"a\\\nb", "\n", "\\", {"a", "b"}},
        // Several escape characters.
        {"a/,b|,c,d", ",", "/|", {"a,b,c", "d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(explode(c.source, c.delimiter, c.escape), c.items) << c.source;
}

TEST(Explode, StepsOverTheCharactersOfTheGivenCharacterSet) {
    using Items = std::vector<std::string>;
    // "あ," in UTF-8 ends in 0x82, a Shift_JIS lead byte that would take the
    // comma with it.
    EXPECT_EQ(explode("\xE3\x81\x82,b", ",", "\\", kShiftJis), Items{"\xE3\x81\x82,b"});
    EXPECT_EQ(explode("\xE3\x81\x82,b", ",", "\\", kUtf8), (Items{"\xE3\x81\x82", "b"}));
}

TEST(Explode, TagTextSplitsBackIntoTheBlock) {
    struct Case {
        CScriptBlock::ParamMap params;
        int charset;
        std::string text;
    } cases[] = {
        {{{"data", "a,b"}, {"face", "x"}}, kShiftJis, "t,data,a\\,b,face,x"},
        {{{"file", "bg\\sky.png"}}, kShiftJis, "t,file,bg\\\\sky.png"},
        // 0x95 0x5C is one Shift_JIS character: its trail byte stays as it is.
        {{{"data", "\x95\x5c,"}}, kShiftJis, "t,data,\x95\x5c\\,"},
        {{{"data", "\xE3\x81\x82,"}}, kUtf8, "t,data,\xE3\x81\x82\\,"},
        {{}, kShiftJis, "t"},
    };
    for (const Case& c : cases) {
        const CScriptBlock block("t", c.params, 1);
        EXPECT_EQ(tagText(block, c.charset), c.text);
        std::vector<std::string> expected{"t"};
        for (const auto& [key, value] : c.params) {
            expected.push_back(key);
            expected.push_back(value);
        }
        EXPECT_EQ(explode(c.text, ",", "\\", c.charset), expected) << c.text;
    }
}

}  // namespace
}  // namespace vantrel
