/*
 * Checks the expression evaluator of CVantrelVariables through compute, which returns the result
 * text or "" on failure, and evaluate, which also reports whether it failed. The evaluator works
 * on 32-bit integers that wrap on overflow, quoted literals, mixing of strings and numbers, and
 * names with computed parts in parentheses. Names it does not find are created as 0. It honours
 * the top local frame, the character set and a nesting limit. expandParameter builds on compute
 * for texts that start with "$".
 */
#include <gtest/gtest.h>

#include <string>

#include "variable/vantrel_variables.h"

namespace vantrel {
namespace {

// Each test gets a fresh store with the apostrophe as quote character and the variables below, so
// the tests do not depend on each other.
class ComputeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.addQuoteCharacter('\'');
        store.setNumber("x", 5);
        store.setString("s", "abc");
        store.setString("n5", "5");
        store.setNumber("i", 2);
        // With i = 2, the name arr.(i+1).x resolves to arr.3.x.
        store.setString("arr.3.x", "hit");
        store.setNumber("f.count", 9);
        store.setNumber("b", 2);
        store.setString("a.3.x", "abc");
        // Clears the change flags so that tests checking them see only their own changes.
        store.takeGlobalChanged();
        store.takeSystemChanged();
    }

    CVantrelVariables store;
};

struct Case {
    const char* text;
    const char* result;
};

// Checks every case, and names the failing text in the message.
void expectAll(CVantrelVariables& store, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(store.compute(c.text), c.result) << "text: " << c.text;
}

// evaluate tells a failure from an empty result; compute gives "" for both.
TEST_F(ComputeTest, EvaluateReportsFailure) {
    std::string result = "old";
    EXPECT_FALSE(store.evaluate("''", result));
    EXPECT_EQ(result, "");
    EXPECT_FALSE(store.evaluate("x*2", result));
    EXPECT_EQ(result, "10");
    for (const char* bad : {"(1+", "1/0", "'open"}) {
        EXPECT_TRUE(store.evaluate(bad, result)) << bad;
        EXPECT_EQ(result, "") << bad;
    }
}

// Division truncates toward zero (-7/2 is -3), and a remainder takes the sign of the dividend
// (7%-2 is 1, -7%2 is -1). A missing closing parenthesis is tolerated. Results wrap to 32 bits:
// 65536*65536 is 2^32, which gives 0.
TEST_F(ComputeTest, Arithmetic) {
    expectAll(store, {
                         {"1+2*3", "7"},
                         {"(1+2)*3", "9"},
                         {"10-3-2", "5"},
                         {"7/2", "3"},
                         {"-7/2", "-3"},
                         {"7%-2", "1"},
                         {"-7%2", "-1"},
                         {"2*-3", "-6"},
                         {"1--5", "6"},
                         {"+5", "5"},
                         {"1+-2", "-1"},
                         {"1 - 5", "-4"},
                         {"2*(3+4)*5", "70"},
                         {"100/7/2", "7"},
                         {"8%3*2", "4"},
                         {" \t\r\n1\n", "1"},
                         {"((((7))))", "7"},
                         {"(1+2", "3"},
                         {"(", ""},
                         {"2147483647+1", "-2147483648"},
                         {"(0-2147483647-1)/-1", "-2147483648"},
                         {"(0-2147483647-1)%-1", "0"},
                         {"65536*65536", "0"},
                     });
}

// Literals above the range clamp to 2147483647, so -0x80000000 negates the clamped value and gives
// -2147483647. A backslash keeps the next character as it is, so '\n' is n. Trailing letters after
// digits fail. An unterminated literal after a complete value is dropped, leaving 1.
TEST_F(ComputeTest, Literals) {
    expectAll(store, {
                         {"0xFF", "255"},
                         {"0Xff", "255"},
                         {"0x7FFFFFFF", "2147483647"},
                         {"0x80000000", "2147483647"},
                         {"0xFFFFFFFFFF", "2147483647"},
                         {"-0x80000000", "-2147483647"},
                         {"99999999999", "2147483647"},
                         {"0x", "0"},
                         {"007", "7"},
                         {"00x1", ""},
                         {"0x1g", ""},
                         {"12abc", ""},
                         {"'abc'", "abc"},
                         {"''", ""},
                         {"'it\\'s'", "it's"},
                         {"'a\\\\b'", "a\\b"},
                         {"'\\n'", "n"},
                         {"'a b  c'", "a b  c"},
                         {"'abc", ""},
                         {"'abc\\", ""},
                         {"1 'abc", "1"},
                     });
}

// "+" adds only when both sides read as numbers ('1'+'2' is 3, '0x10'+1 is 17) and otherwise joins
// the texts ('+5'+1 is +51). Operators work left to right, so 1+2+'a' is 3a and 'a'+1+2 is a12.
// "-" and "*" read a non-numeric string as 0, so 'a'-1 is -1, and "&&" treats 'a' as false.
TEST_F(ComputeTest, StringsAndComparisons) {
    expectAll(store, {
                         {"'5' == 5", "1"},
                         {"'05' != 5", "1"},
                         {"'05' == 5", "0"},
                         {"'05' < 6", "1"},
                         {"5 == 5", "1"},
                         {"n5 == 5", "1"},
                         {"n5 == '05'", "0"},
                         {"'a' + 1", "a1"},
                         {"1 + 'a'", "1a"},
                         {"'1' + '2'", "3"},
                         {"'0x10' + 1", "17"},
                         {"'-' + 1", "1"},
                         {"'+5' + 1", "+51"},
                         {"' 5' + 1", " 51"},
                         {"'a' - 1", "-1"},
                         {"'a' * 3", "0"},
                         {"s + 'def'", "abcdef"},
                         {"s == 'abc'", "1"},
                         {"'x' < 'y'", "0"},
                         {"'ab' + 'cd' + 1", "abcd1"},
                         {"1 + 2 + 'a'", "3a"},
                         {"'a' + 1 + 2", "a12"},
                         {"3 > 2 == 1", "1"},
                         {"1 + 2 < 4", "1"},
                         {"5 >= 5", "1"},
                         {"4 <= 3", "0"},
                         {"1 != 2", "1"},
                         {"2 > 3", "0"},
                         {"1 == 1 && 2 == 3 || 1", "1"},
                         {"0 || 0", "0"},
                         {"2 && 3", "1"},
                         {"0 && 1", "0"},
                         {"'a' && 1", "0"},
                         {"'1' || 0", "1"},
                     });
}

// A parenthesised part inside a name is evaluated and its result spliced in, even when nested:
// arr.(1+(1)+1).x becomes arr.3.x.
TEST_F(ComputeTest, Names) {
    expectAll(store, {
                         {"x", "5"},
                         {"s", "abc"},
                         {"f.count + 1", "10"},
                         {"arr.(i+1).x", "hit"},
                         {"arr.(1+(1)+1).x", "hit"},
                         {"arr.(i+1).x == 'hit' && x < 6", "1"},
                         {"a.(i+1).x == 'abc' && b < 3", "1"},
                         {"arr.(i+1).(s)", "0"},  // names arr.3.abc, which is created
                         {"(x)", "5"},
                         {"(x+1", "6"},
                         {"x==5", "1"},
                         {"x!=5", "0"},
                         {"0-x", "-5"},
                         {"x-1", "4"},
                     });
    EXPECT_NE(store.variables().find("arr.3.abc"), store.variables().end());
}

TEST_F(ComputeTest, OperatorRecognitionLooksAtTwoBytes) {
    // "+=" and "+&" are no operators, so their bytes belong to a name; a lone
    // '=', '!', '&' or '|' is part of a name as well.
    expectAll(store, {
                         {"a+=1", "0"},
                         {"x=5", "0"},
                         {"!x", "0"},
                         {"a&b", "0"},
                         {"a|b", "0"},
                         {"1 & 1", ""},
                         {"1 +& 1", ""},
                         {"1 | 1", ""},
                     });
    // Each whole text above was read as a single name and created.
    for (const char* name : {"a+=1", "x=5", "!x", "a&b", "a|b"}) {
        EXPECT_NE(store.variables().find(name), store.variables().end()) << name;
    }
}

// Two values side by side fail, as does a sign before a name or a parenthesis. Division by zero
// fails even in the branch that "&&" or "||" would skip, so both sides are evaluated. "--5" fails
// while "1--5" gives 6.
TEST_F(ComputeTest, FailuresGiveTheEmptyResult) {
    expectAll(store, {
                         {"", ""},       {"   ", ""},      {"1 2", ""},      {"1 (2)", ""},
                         {"x y", ""},    {"x (1)", ""},    {"-x", ""},       {"-(1)", ""},
                         {"*5", ""},     {"1+", ""},       {"+", ""},        {"1/0", ""},
                         {"1%0", ""},    {"0 && 1/0", ""}, {"1 || 1/0", ""}, {"()", ""},
                         {"1 + ()", ""}, {"'a''b'", ""},   {"'a' 'b'", ""},  {"s'x'", ""},
                         {"x'", ""},     {"1 'a'", ""},    {"x.(1/0)", ""},  {"x.(", ""},
                         {"1 x", ""},    {"--5", ""},      {"1 */ 2", ""},   {"x 1", ""},
                         {"(1)(2)", ""}, {"1 < < 2", ""},  {"2 * * 3", ""},  {"(1 x)", ""},
                     });
}

// An unmatched closing parenthesis ends the text, and everything after it is ignored, so (1))*5
// gives 1.
TEST_F(ComputeTest, ClosingParenthesisEndsTheText) {
    expectAll(store, {{"1)+2", "1"}, {"x)", "5"}, {")", ""}, {"1)))", "1"}, {"(1))*5", "1"}});
}

// Evaluation stops at the first failure, so the name after it is never created.
TEST_F(ComputeTest, FailureStopsBeforeLaterNames) {
    EXPECT_EQ(store.compute("(1 2) + later"), "");
    EXPECT_EQ(store.findVariable("later"), nullptr);
}

// A missing name is created as the number 0. Creating a t. name sets neither change flag, while
// creating g. and s. names sets both, even though they were only read.
TEST_F(ComputeTest, MissingNamesAreCreatedAsZero) {
    EXPECT_EQ(store.compute("fresh"), "0");
    const CVariant* fresh = store.findVariable("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isString());
    EXPECT_EQ(fresh->getNumber(), 0);

    EXPECT_EQ(store.compute("t.a + 1"), "1");
    EXPECT_FALSE(store.takeGlobalChanged());
    EXPECT_FALSE(store.takeSystemChanged());
    EXPECT_EQ(store.compute("g.a + s.a"), "0");
    EXPECT_TRUE(store.takeGlobalChanged());
    EXPECT_TRUE(store.takeSystemChanged());
}

// Reading values never converts or overwrites them: x stays a number and s keeps its text.
TEST_F(ComputeTest, EvaluationNeverChangesVariables) {
    EXPECT_EQ(store.compute("x + 1"), "6");
    EXPECT_EQ(store.compute("s + 'x'"), "abcx");
    EXPECT_EQ(store.compute("x * 2 + x"), "15");
    EXPECT_EQ(store.compute("(s) + (s)"), "abcabc");
    EXPECT_EQ(store.getNumber("x"), 5);
    EXPECT_FALSE(store.findVariable("x")->isString());
    EXPECT_EQ(store.getString("s"), "abc");
}

// Names are looked up in the top frame first, but a missing name is created in the store's own
// table, and popping the frame uncovers the store's x again.
TEST_F(ComputeTest, TopLocalFrameIsSeen) {
    store.pushLocalFrame();
    store.topLocalFrame()->setString("x", "local");
    EXPECT_EQ(store.compute("x + '!'"), "local!");
    EXPECT_EQ(store.compute("inner"), "0");
    EXPECT_EQ(store.topLocalFrame()->findVariable("inner"), nullptr) << "created in the own table";
    EXPECT_NE(store.variables().find("inner"), store.variables().end());
    store.popLocalFrame();
    EXPECT_EQ(store.compute("x"), "5");
}

TEST_F(ComputeTest, MultiByteCharactersInLiterals) {
    // 0x83 0x5C is one Shift_JIS character whose trail byte is a backslash.
    const std::string sjis = "'\x83\x5C'";
    store.setCharacterSet(kShiftJis);
    EXPECT_EQ(store.compute(sjis), "\x83\x5C");
    EXPECT_EQ(store.compute("'\x83\x5C' + '\x83\x5C'"), "\x83\x5C\x83\x5C");
    // Under UTF-8 the same bytes are a stray byte and an escape of the quote.
    store.setCharacterSet(kUtf8);
    EXPECT_EQ(store.compute(sjis), "");
    EXPECT_EQ(store.compute("'\xE6\x97\xA5\xE6\x9C\xAC' + 1"),
              "\xE6\x97\xA5\xE6\x9C\xAC"
              "1");
    // EUC-JP: 0xA4 0xA2 is one character.
    store.setCharacterSet(kEucJp);
    EXPECT_EQ(store.compute("'\xA4\xA2'"), "\xA4\xA2");
    // A lead byte at the end of the text takes no bytes past the end.
    for (int code : {kShiftJis, kEucJp, kUtf8}) {
        store.setCharacterSet(code);
        EXPECT_EQ(store.compute("1 '\xFF"), "1");
        EXPECT_EQ(store.compute("'\xE6"), "");
    }
}

// A store with no quote characters treats the apostrophe as part of a name, so 'a' is a fresh name
// that reads 0.
TEST_F(ComputeTest, QuoteCharactersAreConfigurable) {
    CVantrelVariables plain;
    EXPECT_EQ(plain.compute("'a'"), "0") << "without delimiters an apostrophe is part of a name";
    plain.addQuoteCharacter('"');
    plain.addQuoteCharacter('\'');
    EXPECT_EQ(plain.compute("\"a'"), "a") << "any delimiter closes a literal";
    EXPECT_EQ(plain.quoteCharacters().size(), 2u);
}

// kMaxNesting levels of parentheses still evaluate, and one more level fails. Very long unbalanced
// runs fail with "" as well.
TEST_F(ComputeTest, NestingDepth) {
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    EXPECT_EQ(store.compute(nested(CCompute::kMaxNesting)), "1");
    EXPECT_EQ(store.compute(nested(CCompute::kMaxNesting + 1)), "");
    EXPECT_EQ(store.compute(std::string(100000, '(')), "");
    EXPECT_EQ(store.compute("x" + std::string(100000, '(')), "");
}

// 2000 joined literals and a 1000-term sum; 1 + … + 1000 is 1000·1001/2 = 500500. The repeated sum
// must give the same result.
TEST_F(ComputeTest, LongExpressions) {
    std::string text = "'ab'";
    for (int i = 1; i < 2000; ++i) text += "+'ab'";
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "ab";
    EXPECT_EQ(store.compute(text), expected);
    std::string sum = "0";
    for (int i = 1; i <= 1000; ++i) sum += "+" + std::to_string(i);
    EXPECT_EQ(store.compute(sum), "500500");
    EXPECT_EQ(store.compute(sum), "500500") << "reused temporaries start clean";
}

// Only a leading "$" evaluates the rest as an expression. "$$" then evaluates the resulting string
// once more: ref is "x", which gives 5, and expr is "x*2", which gives 10. A "$" anywhere else is
// kept as it is.
TEST_F(ComputeTest, ExpandParameter) {
    store.setString("ref", "x");
    store.setString("expr", "x*2");
    EXPECT_EQ(store.expandParameter("x"), "x");
    EXPECT_EQ(store.expandParameter("$x"), "5");
    EXPECT_EQ(store.expandParameter("$1+2"), "3");
    EXPECT_EQ(store.expandParameter("$$ref"), "5");
    EXPECT_EQ(store.expandParameter("$$expr"), "10");
    EXPECT_EQ(store.expandParameter("$"), "");
    EXPECT_EQ(store.expandParameter("a$x"), "a$x");
    EXPECT_EQ(store.expandParameter(""), "");
}

}  // namespace
}  // namespace vantrel
