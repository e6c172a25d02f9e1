// Splitting a text at a delimiter with escapes (the `tag` tag's data).
#include "core/explode.h"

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

}  // namespace
}  // namespace vantrel
