// Units, blocks and line breaking, checked by block positions on the box
// font (full-width characters 20 px, ASCII 10 px, area 100 px wide).
#include <gtest/gtest.h>

#include "base/text_encoding.h"
#include "layout_fixture.h"

namespace vantrel::test {
namespace {

using Block = CTextRenderer::COneBlock;

TEST_F(LayoutTest, UnitsAreCharactersAndWholeLatinWords) {
    setProperty([](CProperty& p) { p.width = 20000; });
    EXPECT_EQ(text->addText("あa1bc~"), 6);
    ASSERT_EQ(blockCount(0), 5u);  // あ | a | 1 | bc | ~
    EXPECT_EQ(block(0, 3)->getBase().size(), 2u);
    EXPECT_EQ(block(0, 3)->getBlockWidth(), 20);
    // A character without a glyph is made, takes a number, but no room.
    const auto& missing = block(0, 4)->getBase().at(0);
    EXPECT_FALSE(missing->hasGlyph());
    EXPECT_EQ(missing->getAdvance(), 0);
    EXPECT_EQ(missing->getIndex(), 5);

    // A run of letters is cut after 1023 bytes.
    text->clear();
    EXPECT_EQ(text->addText(std::string(1500, 'x')), 1500);
    ASSERT_EQ(blockCount(0), 2u);
    EXPECT_EQ(block(0, 0)->getBase().size(), 1023u);
    EXPECT_EQ(block(0, 1)->getBase().size(), 477u);
}

TEST_F(LayoutTest, LatinWordMovesToTheNextLineWhole) {
    EXPECT_EQ(text->addText("abcd efghij"), 11);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(blockCount(0), 2u);  // "abcd", " "
    ASSERT_EQ(blockCount(1), 1u);
    EXPECT_EQ(block(1, 0)->getBase().size(), 6u);
    EXPECT_EQ(xs(1), std::vector<int>({0}));

    // A word wider than the area is refused; the text before it stays.
    text->clear();
    size_t at = 99;
    EXPECT_EQ(text->addText("ab cdefghijklm", at), -1);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(text->getAddedCount(), 3);
    EXPECT_EQ(blockCount(0), 2u);
}

struct HangCase {
    const char* name;
    const char* text;
    bool hung;
    std::vector<size_t> blocksPerLine;
    const char* lastLineStart;  // base text of the first block of the last line
};

void PrintTo(const HangCase& c, std::ostream* os) {
    *os << c.name;
}

class HangingTest : public LayoutTest, public ::testing::WithParamInterface<HangCase> {};

std::string baseText(const CTextRenderer::BlockPtr& b) {
    std::string out;
    for (const auto& c : b->getBase()) out += char('0' + c->getIndex() % 10);
    return out;
}

TEST_P(HangingTest, LineStartProhibitedCharacter) {
    const HangCase& c = GetParam();
    setProperty([&](CProperty& p) { p.hung = c.hung; });
    ASSERT_GT(text->addText(c.text), 0);
    ASSERT_EQ(lines().size(), c.blocksPerLine.size());
    for (size_t i = 0; i < c.blocksPerLine.size(); ++i)
        EXPECT_EQ(blockCount(i), c.blocksPerLine[i]) << "line " << i;
    EXPECT_EQ(baseText(lines().back()->getBlocks().at(0)), c.lastLineStart);
}

// Character indices: あ0 い1 う2 え3 お4, then the sixth and seventh characters 5, 6.
INSTANTIATE_TEST_SUITE_P(Cases, HangingTest,
                         ::testing::Values(
                             // Hung on: the comma hangs past the edge of the full line.
                             HangCase{"CommaHangs", "あいうえお、か", true, {6, 1}, "6"},
                             // Hung off: the comma pulls the last character down with it.
                             HangCase{"CommaPullsDown", "あいうえお、", false, {4, 2}, "4"},
                             // The pulled-down closing bracket is itself line-start prohibited:
                             // the character before it comes down too.
                             HangCase{"ChainThroughBracket", "あいうえ」、", false, {3, 3}, "3"},
                             // Hung on, but the line already hangs: the second comma pulls down.
                             HangCase{"SecondCommaPulls", "あいうえお、、", true, {4, 3}, "4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, HangingCommaSitsPastTheEdge) {
    ASSERT_GT(text->addText("あいうえお、"), 0);
    EXPECT_EQ(xs(0), std::vector<int>({0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(lines().at(0)->getLineWidth(), 120);
    EXPECT_EQ(text->getLineIndex(), 1);
    EXPECT_EQ(text->getBlockCount(), 0);
}

TEST_F(LayoutTest, AfterAHangingCharacterTheLineIsAlreadyEnded) {
    // A forced break right after a hanging comma starts no blank line.
    ASSERT_GT(text->addText("あいうえお、\nか"), 0);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(blockCount(0), 6u);
    EXPECT_EQ(blockCount(1), 1u);

    // A closing bracket hanging at the end of an indented line takes the
    // indentation off the line that was opened for it.
    makeRenderer(100, 300);
    text->setIndent({{"「", "」"}}, false);
    ASSERT_GT(text->addText("あ「いうえおかき」く"), 0);
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(blockCount(1), 5u);  // indent おかき」
    EXPECT_FALSE(block(2, 0)->isIndent());
    EXPECT_EQ(xs(2), std::vector<int>({0}));
}

TEST_F(LayoutTest, PullingBackLeavesTheIndentedLineSomeText) {
    // After あいう「 the indentation leaves room for one character: 。 hangs
    // after お, and 」 can pull 。 down but not お, so the lines end.
    text->setIndent({{"「", "」"}}, false);
    setProperty([](CProperty& p) { p.height = 120; });
    ASSERT_EQ(text->addText("あいう「えお。」か"), 9);
    ASSERT_EQ(lines().size(), 4u);
    EXPECT_EQ(blockCount(1), 2u);  // indent お
    EXPECT_EQ(blockCount(2), 3u);  // indent 。」
    EXPECT_EQ(xs(3), std::vector<int>({0}));
}

TEST_F(LayoutTest, OpeningBracketAtTheLineEndMovesDown) {
    ASSERT_GT(text->addText("あいうえ「お"), 0);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(blockCount(0), 4u);
    EXPECT_EQ(blockCount(1), 2u);
    EXPECT_TRUE(block(1, 0)->getClassBits() & Block::CLASS_LINE_END);
    EXPECT_EQ(xs(1), std::vector<int>({0, 20}));
}

TEST_F(LayoutTest, AForcedBreakFreesTheNextCharacterFromTheRules) {
    ASSERT_GT(text->addText("あいうえお\n、い"), 0);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(block(1, 0)->getClassBits(), 0);
    EXPECT_EQ(blockCount(0), 5u);
    // Only the first block after the break escapes.
    text->addText("、");
    EXPECT_TRUE(block(1, 2)->getClassBits() & Block::CLASS_LINE_START);
}

TEST_F(LayoutTest, DefaultLineBreakSetsFollowTheCharacterSet) {
    std::string comma, bracket;
    ASSERT_FALSE(utf8ToShiftJis("、", comma));
    ASSERT_FALSE(utf8ToShiftJis("「", bracket));
    text->setCharset(0);
    EXPECT_TRUE(text->getLineStartSet().count(comma));
    EXPECT_TRUE(text->getLineEndSet().count(bracket));
    EXPECT_TRUE(text->getLineStartSet().count("?"));
    EXPECT_EQ(text->getLineStartSet().size(), 26u);
    EXPECT_EQ(text->getLineEndSet().size(), 10u);
    // Shift_JIS text: the comma is one unit and is prohibited.
    setProperty([](CProperty& p) { p.hung = false; });
    std::string page;
    ASSERT_FALSE(utf8ToShiftJis("あいうえお", page));
    ASSERT_GT(text->addText(page + comma), 0);
    EXPECT_EQ(blockCount(1), 2u);

    // Other character sets know only the ASCII characters.
    text->setCharset(1);
    EXPECT_EQ(text->getLineStartSet().size(), 10u);
    EXPECT_EQ(text->getLineEndSet().size(), 3u);

    // Given lists replace the sets; an empty list is the default.
    text->setCharset(2);
    text->setProhibit({"x"}, {});
    EXPECT_EQ(text->getLineStartSet(), CharacterSet({"x"}));
    EXPECT_TRUE(text->getLineEndSet().count("「"));
}

TEST_F(LayoutTest, IndentationInsideBracketsAndItsNesting) {
    text->setIndent({{"「", "」"}}, false);
    ASSERT_GT(text->addText("あ「いうえおかきく」けこさしすせ"), 0);
    // あ「いうえ | (indent)おかき | (indent)く」け | こさしすせ: wrapped lines start
    // under the character after 「 until 」 closes it.
    ASSERT_EQ(lines().size(), 4u);
    ASSERT_TRUE(block(1, 0)->isIndent());
    EXPECT_EQ(block(1, 0)->getBlockWidth(), 40);
    EXPECT_EQ(xs(1), std::vector<int>({0, 40, 60, 80}));
    EXPECT_TRUE(block(2, 0)->isIndent());
    EXPECT_FALSE(block(3, 0)->isIndent());
    EXPECT_TRUE(text->getIndentStack().empty());

    // Without nesting an inner bracket does not indent again; with it, it does.
    for (bool nest : {false, true}) {
        makeRenderer(100, 300);
        text->setIndent({{"「", "」"}, {"（", "）"}}, nest);
        ASSERT_GT(text->addText("「あ（いうえおかき"), 0);
        EXPECT_EQ(text->getIndentWidthStack(),
                  nest ? std::vector<int>({20, 60}) : std::vector<int>({20}));
        EXPECT_EQ(block(1, 0)->getBlockWidth(), nest ? 60 : 20);
    }

    // A forced break keeps the indentation; a page end carries it over.
    makeRenderer(100, 300);
    text->setIndent({{"「", "」"}}, false);
    text->addText("あ「い\nう");
    EXPECT_TRUE(block(1, 0)->isIndent());
    text->clear();
    EXPECT_TRUE(block(0, 0)->isIndent());
    EXPECT_EQ(text->getAddedCount(), 0);
}

TEST_F(LayoutTest, OverflowAddsNothingOfTheBlock) {
    setProperty([](CProperty& p) { p.height = 60; });  // two lines of 30
    ASSERT_EQ(text->addText("あいうえおかきくけこ"), 10);
    const size_t lineCount = lines().size();
    size_t at = 0;
    EXPECT_EQ(text->addText("さし", at), -2);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(text->getAddedCount(), 10);
    EXPECT_EQ(lines().size(), lineCount);
    EXPECT_EQ(blockCount(1), 5u);
    EXPECT_EQ(text->getTextHeight(), 60);

    // An opening bracket at the end of the last line stays where it is when
    // the block after it does not fit below.
    text->clear();
    ASSERT_EQ(text->addText("あいうえおかきくけ「"), 10);
    EXPECT_EQ(text->addText("こ"), -2);
    EXPECT_EQ(blockCount(1), 5u);
    EXPECT_EQ(text->getAddedCount(), 10);
}

TEST_F(LayoutTest, RubyWiderThanItsBaseSpreadsTheBase) {
    setProperty([](CProperty& p) { p.width = 400; });
    ASSERT_EQ(text->addBlock("漢字", "かんじがな"), 7);
    const auto& b = block(0, 0);
    EXPECT_EQ(b->getBlockWidth(), 50);
    EXPECT_EQ(b->getBlockHeight(), 30);
    // Gaps of 10 / 3 at both ends and between: 3.33 and 26.67.
    EXPECT_EQ(b->getBase()[0]->getOwnX(), 3);
    EXPECT_EQ(b->getBase()[1]->getOwnX(), 26);
    EXPECT_EQ(b->getBase()[0]->getOwnY(), 10);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b->getRuby()[i]->getOwnX(), 10 * i);
        EXPECT_EQ(b->getRuby()[i]->getOwnY(), 0);
    }
    // A base wider than its ruby spreads the ruby: 40 - 10 over 2 gaps.
    ASSERT_GT(text->addBlock("漢字", "か"), 0);
    const auto& narrow = block(0, 1);
    EXPECT_EQ(narrow->getBlockWidth(), 40);
    EXPECT_EQ(narrow->getRuby()[0]->getOwnX(), 15);
    EXPECT_EQ(narrow->getBase()[1]->getOwnX(), 20);

    // Kerning widens each advance but not the width compared.
    setProperty([](CProperty& p) { p.kerning = 2; });
    ASSERT_GT(text->addBlock("漢", "かな"), 0);
    EXPECT_EQ(block(0, 2)->getBlockWidth(), 22);  // ruby 20 = base 22 - 2: no spreading
}

TEST_F(LayoutTest, ShadowAndOutlineGrowBlocksAndLowerTheBase) {
    setProperty([](CProperty& p) {
        p.style = CProperty::STYLE_SHADOW | CProperty::STYLE_OUTLINE;
        p.spacetop = 1;
        p.spacemiddle = 2;
        p.spacebottom = 3;
    });
    ASSERT_GT(text->addBlock("字", "じ"), 0);
    const auto& b = block(0, 0);
    EXPECT_EQ(b->getBlockHeight(), 10 + 1 + 2 + 20 + 3 + 2 + 4);
    EXPECT_EQ(b->getRuby()[0]->getOwnY(), 1);
    EXPECT_EQ(b->getBase()[0]->getOwnY(), 10 + 1 + 2 + 1 + 2);
    // The cell holds the shadow and outline pixels: 20 + 1 + 2.
    EXPECT_EQ(b->getBase()[0]->getAdvance(), 23);
}

TEST_F(LayoutTest, BlocksWiderThanANarrowedAreaStayOnTheirLine) {
    setProperty([](CProperty& p) { p.hung = false; });
    text->addBlock("あい", "");
    text->addBlock("うえ", "");
    setProperty([](CProperty& p) { p.width = 30; });
    // 、 pulls うえ down, which fits no line any more: it takes a line of its
    // own, and 、 the next.
    EXPECT_EQ(text->addText("、"), 5);
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_EQ(blockCount(1), 1u);
    EXPECT_EQ(blockCount(2), 1u);
}

TEST_F(LayoutTest, TooWideBlockIsRefused) {
    EXPECT_EQ(text->addBlock("あいうえおか", ""), -1);
    EXPECT_EQ(text->getAddedCount(), 0);
    EXPECT_EQ(blockCount(0), 0u);
    EXPECT_EQ(text->addBlock("あ", ""), 1);
}

}  // namespace
}  // namespace vantrel::test
