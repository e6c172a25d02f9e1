// What the reader can tell the author about a scenario before it runs: tags
// and quotes left open, and pairs still open when the file ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/charset.h"
#include "script/pair_check.h"
#include "script/vantrel_parser.h"

namespace vantrel {
namespace {

std::vector<std::string> readerWarnings(const std::string& text) {
    CVantrelParser parser;
    parser.setText(text.c_str(), kUtf8);
    parser.parse();
    std::vector<std::string> out = parser.warnings();
    for (const std::string& w : unclosedPairWarnings(parser.blocks())) out.push_back(w);
    return out;
}

TEST(ScenarioReaderWarnings, OpenTagsQuotesAndPairs) {
    const std::string tagAtEnd(CVantrelParser::kUnclosedTagWarning);
    const std::string quoteAtEnd(CVantrelParser::kUnclosedQuoteWarning);
    const std::string nextTag(CVantrelParser::kTagBeforeNextTagWarning);
    auto pair = [](const char* name) {
        return std::string("[") + name + "] に対応する [/" + name +
               "] がないままファイルが終わります。";
    };
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        // Well-formed: tags over several lines, quoted brackets, closed pairs.
        {"[lyc id=a\n file=b]\n[if exp=\"a[1]\"]x[/if]\n[loop count=2][/loop]\n", {}},
        {"[ruby text=かん]漢[/ruby][link label=a]go[/link][font size=20]big[/font]\n", {}},
        // The file ends inside a tag or a quote: the line where it began.
        {"text\n[lyc id=a file=b\n", {"(2): " + tagAtEnd}},
        {"[p]\n[lyc id=\"a file=b]\nmore\n", {"(2): " + quoteAtEnd}},
        // A tag whose "]" is missing before the next one, reported once.
        {"[lyc id=a file=b\n[p][p]\n", {"(1): " + nextTag}},
        // Pairs open at the end, innermost last, each with its opening line.
        {"[if exp=1]\n[loop count=3]\n[/loop]\n", {"(1): " + pair("if")}},
        {"[link label=a]go\n[ruby text=x]y\n[font size=9]\n",
         {"(1): " + pair("link"), "(2): " + pair("ruby"), "(3): " + pair("font")}},
        // `font stack=0` changes the font in place and opens nothing.
        {"[font stack=0 size=20]\n", {}},
        // Nested pairs of one kind close innermost first.
        {"[if exp=1]\n[if exp=2]\n[/if]\n", {"(1): " + pair("if")}},
    };
    for (const Case& c : cases) EXPECT_EQ(readerWarnings(c.text), c.warnings) << c.text;
}

}  // namespace
}  // namespace vantrel
