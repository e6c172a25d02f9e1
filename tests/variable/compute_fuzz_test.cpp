#include <gtest/gtest.h>

#include <random>
#include <string>

#include "variable/vantrel_variables.h"

namespace vantrel {
namespace {

// Pieces that make generated text likely to reach every branch of the
// evaluator: operators, signs, parentheses, quotes, escapes, names, indexes,
// hexadecimal literals and multi-byte lead bytes.
const char* const kPieces[] = {
    "(",    ")",    "(",           ")",           "'",   "\\",   "+",    "-",     "*",
    "/",    "%",    "<",           ">",           "<=",  ">=",   "==",   "!=",    "&&",
    "||",   "&",    "|",           "=",           "!",   " ",    "\t",   "0",     "1",
    "7",    "0x",   "0xFFFFFFFFF", "99999999999", "x",   "s",    "arr.", "arr.(", ".x",
    "g.",   "s.",   "t.",          "'abc'",       "'5'", "'05'", "\x83", "\x5C",  "\xE6\x97",
    "\xA4", "\xFF", "a.(i+1).x",   "1/0",         "0-",  "--",   "''",   "\n",
};

std::string randomPieces(std::mt19937& random) {
    std::uniform_int_distribution<int> count(0, 40);
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::string text;
    for (int n = count(random); n > 0; --n) text += kPieces[piece(random)];
    return text;
}

std::string randomBytes(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 64);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (int n = length(random); n > 0; --n) text.push_back(static_cast<char>(byte(random)));
    return text;
}

TEST(ComputeFuzzTest, ArbitraryTextNeverBreaksTheEvaluator) {
    std::mt19937 random(20260401);
    for (int code : {kShiftJis, kEucJp, kUtf8}) {
        CVantrelVariables store(code);
        store.addQuoteCharacter('\'');
        store.setNumber("x", 5);
        store.setString("s", "abc");
        store.setNumber("i", 2);
        store.pushLocalFrame();
        store.topLocalFrame()->setString("x", "local");
        for (int n = 0; n < 2000; ++n) {
            const std::string text = n % 2 ? randomPieces(random) : randomBytes(random);
            const std::string first = store.compute(text);
            // The same text gives the same result a second time: names it
            // created read as 0 either way, and reused temporaries start clean.
            EXPECT_EQ(store.compute(text), first) << "text: " << text;
        }
        // Unbalanced parentheses and unterminated quotes on their own.
        for (int depth = 0; depth < 300; depth += 7) {
            store.compute(std::string(depth, '(') + "1");
            store.compute("1" + std::string(depth, ')'));
            store.compute(std::string(depth, '\'') + "a");
            store.compute("arr." + std::string(depth, '(') + "'");
        }
        EXPECT_EQ(store.getString("x"), "local");
        EXPECT_EQ(store.compute("x + 1"), "local1") << "the store still works";
    }
}

}  // namespace
}  // namespace vantrel
