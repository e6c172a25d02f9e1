/*
 * Tests the script block: a command name, a line number and a parameter map sorted by key bytes.
 * The tests cover replacing and erasing values, independent copies, decimal integer reads, the
 * comma-escaped flat text and the bracketed diagnostic text, long or binary values, and turning
 * old-style text into a print block.
 */
#include "script/script_block.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Setting an existing key replaces its value, so the count stays 3. Keys sort byte by byte, so "B"
// comes before the lowercase keys in the flat text.
TEST(ScriptBlockTest, ParametersAreAnOrderedMap) {
    CScriptBlock block("lyc", 7);
    block.set("id", "bg");
    block.set("file", "bg01");
    block.set("B", "upper");
    block.set("id", "fg");  // replaces
    EXPECT_EQ(block.paramCount(), 3u);
    EXPECT_EQ(block.get("id"), "fg");
    EXPECT_EQ(block.get("missing"), "");
    EXPECT_FALSE(block.has("missing"));
    EXPECT_TRUE(block.has("B"));
    EXPECT_EQ(block.flatText(), "lyc,B,upper,file,bg01,id,fg");  // byte-wise key order

    // erase returns true only when the key was present.
    EXPECT_TRUE(block.erase("B"));
    EXPECT_FALSE(block.erase("B"));
    EXPECT_EQ(block.paramMap(), (CScriptBlock::ParamMap{{"file", "bg01"}, {"id", "fg"}}));

    block.setName("image");
    EXPECT_EQ(block.name(), "image");
    EXPECT_EQ(block.get("file"), "bg01");
    block.clearParams();
    EXPECT_EQ(block.flatText(), "image");
    EXPECT_EQ(block.line(), 7);
}

TEST(ScriptBlockTest, CopiesAreIndependent) {
    CScriptBlock block("t", {{"a", "1"}}, 3);
    CScriptBlock copy = block;
    copy.set("a", "2");
    copy.setLine(0);
    EXPECT_EQ(block.get("a"), "1");
    EXPECT_EQ(block.line(), 3);
    EXPECT_FALSE(block == copy);
}

// getInt reads a leading decimal number: it allows leading spaces and a sign and stops at the
// first non-digit, so "0x10" gives 0 and "12abc" gives 12. Values out of range clamp to the 32-bit
// limits, and a missing key reads as 0.
TEST(ScriptBlockTest, IntegersUseDecimalConversion) {
    struct {
        const char* value;
        int expected;
    } cases[] = {{"42", 42},
                 {" -5", -5},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"0x10", 0},
                 {"+7", 7},
                 {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CScriptBlock block("t");
        block.set("n", c.value);
        EXPECT_EQ(block.getInt("n"), c.expected);
    }
    EXPECT_EQ(CScriptBlock("t").getInt("absent"), 0);
}

TEST(ScriptBlockTest, FlatAndDiagnosticTexts) {
    CScriptBlock block("link", {{"text", "a,b\\,c"}, {"x", ""}}, 12);
    // In the flat text, commas and backslashes inside values gain a backslash: a,b\,c becomes
    // a\,b\\,c. The diagnostic text shows the raw values in quotes.
    EXPECT_EQ(block.flatText(), "link,text,a\\,b\\\\,c,x,");
    EXPECT_EQ(block.diagnosticText("main.iet", "roleパラメータが必要です。"),
              "main.iet(12): [link text=\"a,b\\,c\" x=\"\"] roleパラメータが必要です。");
    EXPECT_EQ(CScriptBlock("@", 1).diagnosticText("f", "m"), "f(1): [@] m");
}

// A 70000-byte value with an embedded NUL and comma comes back whole, and renaming the block
// leaves its parameters as they were.
TEST(ScriptBlockTest, LongAndBinaryValuesSurvive) {
    std::string big(70000, 'x');
    big[100] = '\0';
    big[20000] = ',';
    CScriptBlock block("print");
    block.set("data", big);
    block.set("a", std::string(200, 'k'));
    EXPECT_EQ(block.get("data"), big);
    EXPECT_EQ(block.get("a").size(), 200u);
    EXPECT_EQ(block.get("data").data()[big.size()], '\0');  // views are NUL-terminated
    block.setName(std::string(300, 'n'));
    EXPECT_EQ(block.get("data"), big);
    EXPECT_EQ(block.name().size(), 300u);
}

// The old name becomes the data parameter of a print block, and the line number is kept.
TEST(ScriptBlockTest, OldStyleTextBecomesPrint) {
    CScriptBlock block("こんにちは", 5);
    block.adoptOldStyleText();
    EXPECT_EQ(block.flatText(), "print,data,こんにちは");
    EXPECT_EQ(block.line(), 5);
}

}  // namespace
}  // namespace vantrel
