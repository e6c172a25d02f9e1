/*
 * Checks how CVariant holds a number or a string. A new value is the number 0. A string keeps its
 * type while getNumber reads it as a 32-bit number, and setNumber turns its number into text only
 * once. isNumeric accepts a narrower grammar than getNumber reads. setConcatenation gives the
 * right result even when the target is also one of its operands.
 */
#include "variable/variant.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(CVariantTest, NewValueIsTheNumberZero) {
    CVariant v;
    EXPECT_FALSE(v.isString());
    EXPECT_EQ(v.getNumber(), 0);
    EXPECT_EQ(v.getString(), "0");
}

// Reading wraps to 32 bits: 3000000000 becomes 3000000000 - 4294967296 = -1294967296, and
// 2147483648 becomes INT32_MIN. Anything past the unsigned 32-bit range reads as -1. A hex prefix
// counts only at the very start, so "-0x5" and " 0x10" read just the leading 0.
TEST(CVariantTest, StringReadsAsNumberLikeStrtoul) {
    struct Case {
        const char* text;
        int32_t number;
    } cases[] = {
        {"0x1F", 31},        {"0X1f", 31},
        {"12abc", 12},       {"abc", 0},
        {"-5", -5},          {"", 0},
        {"  42", 42},        {"\t\n7", 7},
        {"+7", 7},           {"-", 0},
        {"0x", 0},           {"0xg", 0},
        {"0xFFFFFFFF", -1},  {"4294967295", -1},
        {"4294967296", -1},  {"3000000000", -1294967296},
        {"-4294967296", -1}, {"2147483648", INT32_MIN},
        {"-0x5", 0},         {" 0x10", 0},
        {"007", 7},          {"1.5", 1},
    };
    for (const Case& c : cases) {
        CVariant v;
        v.setString(c.text);
        EXPECT_EQ(v.getNumber(), c.number) << '"' << c.text << '"';
        // getNumber only reads the text, so the original string must still come back unchanged.
        EXPECT_TRUE(v.isString()) << "reading the number must not change the type";
        EXPECT_EQ(v.getString(), c.text);
    }
}

TEST(CVariantTest, NumberTextIsCachedUntilTheNextSet) {
    CVariant v;
    v.setNumber(-7);
    EXPECT_EQ(v.getString(), "-7");
    EXPECT_EQ(v.getString(), "-7");
    v.setNumber(INT32_MIN);
    EXPECT_EQ(v.getString(), "-2147483648");
    v.setString("12");
    EXPECT_EQ(v.getNumber(), 12);
    v.setString("13");
    // Each set must drop whatever the other representation cached; otherwise 12 would be returned
    // again here.
    EXPECT_EQ(v.getNumber(), 13) << "a new string must drop the cached number";
    v.setNumber(4);
    EXPECT_EQ(v.getString(), "4") << "a new number must drop the old text";
    EXPECT_FALSE(v.isString());
}

// "0x" and "-" count as numeric even though they read as 0, while "+5" and " 5" do not, though
// getNumber reads them.
TEST(CVariantTest, IsNumeric) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"", false},    {"+5", false},  {" 5", false},   {"1.5", false}, {"5 ", false},
        {"0x", true},   {"-", true},    {"007", true},   {"-12", true},  {"0xfF09", true},
        {"0xg", false}, {"--1", false}, {"-0x1", false}, {"0X1A", true}, {"abc", false},
    };
    for (const Case& c : cases) {
        CVariant v;
        v.setString(c.text);
        EXPECT_EQ(v.isNumeric(), c.numeric) << '"' << c.text << '"';
    }
    // A value set as a number is numeric whatever its sign.
    CVariant number;
    number.setNumber(-3);
    EXPECT_TRUE(number.isNumeric());
}

// The target aliases an operand, so both operands must be read before the result is stored: b+b
// must give "12xx12xx", not a doubled partial result.
TEST(CVariantTest, ConcatenationWithItself) {
    CVariant a, b;
    a.setNumber(12);
    b.setString("x");
    a.setConcatenation(a, b);
    EXPECT_EQ(a.getString(), "12x");
    b.setConcatenation(a, b);
    EXPECT_EQ(b.getString(), "12xx");
    b.setConcatenation(b, b);
    EXPECT_EQ(b.getString(), "12xx12xx");
    EXPECT_TRUE(b.isString());
}

}  // namespace
}  // namespace vantrel
