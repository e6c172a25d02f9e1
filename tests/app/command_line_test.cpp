#include "app/command_line.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vantrel {
namespace {

using Map = std::map<std::string, std::string>;

TEST(CommandLine, Grammar) {
    struct Case {
        const char* text;
        Map expected;
    } cases[] = {
        // An option followed by another option gets ""; a quoted value keeps its spaces.
        {R"(-a -b "x y" z)", {{"a", ""}, {"b", "x y"}, {"0", "z"}}},
        {"", {}},
        {"   ", {}},
        {"game", {{"0", "game"}}},
        {"one two  three", {{"0", "one"}, {"1", "two"}, {"2", "three"}}},
        // Screen-saver switches: the name runs to the next space, so /c:1234 is one key.
        {"/c:1234", {{"c:1234", ""}}},
        {"/P 1234", {{"P", "1234"}}},
        {"/s", {{"s", ""}}},
        {"-frames 30 -headless", {{"frames", "30"}, {"headless", ""}}},
        {"-headless game -frames 5", {{"headless", "game"}, {"frames", "5"}}},
        {"-log 'a b.txt'", {{"log", "a b.txt"}}},
        // A double quote inside single quotes is plain text.
        {R"(-t 'say "hi"' rest)", {{"t", R"(say "hi")"}, {"0", "rest"}}},
        // An unterminated quote runs to the end.
        {R"(-t "open end)", {{"t", "open end"}}},
        // A quoted positional right after its closing quote: spaces skipped, next token.
        {R"("a b""c")", {{"0", "a b"}, {"1", "c"}}},
        // A later token with the same key replaces the earlier one.
        {"-x 1 -x 2", {{"x", "2"}}},
        {"a -x", {{"0", "a"}, {"x", ""}}},
        // An option sign alone names the empty option.
        {"- v", {{"", "v"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCommandLine(c.text), c.expected) << c.text;
}

TEST(CommandLine, JoinedArgumentsParseBackToTheSameTokens) {
    test::TempDir dir;
    std::string folder = dir.str();  // an absolute path: must not read as a '/' option
    std::string spaced = folder + "/my game";
    const char* argv[] = {"vantrel", folder.c_str(), "-log", "/tmp/x y.log", "-headless",
                          "",        "-fsr",         "it's", "-t",           R"(a "q" b)"};
    Map parsed = parseCommandLine(joinCommandLine(10, argv));
    // An empty argument stays a (quoted) empty value; "-fsr it's" is an option with a value.
    EXPECT_EQ(parsed, (Map{{"0", folder},
                           {"log", "/tmp/x y.log"},
                           {"headless", ""},
                           {"fsr", "it's"},
                           {"t", R"(a "q" b)"}}));

    const char* second[] = {"vantrel", "/s", spaced.c_str()};
    EXPECT_EQ(parseCommandLine(joinCommandLine(3, second)), (Map{{"s", spaced}}));
}

}  // namespace
}  // namespace vantrel
