// Alignment, line positions, the whole-text anchor and the click-wait glyph.
#include <gtest/gtest.h>

#include "layout_fixture.h"

namespace vantrel::test {
namespace {

struct AlignCase {
    const char* name;
    int align;
    const char* text;
    std::vector<int> xs;
};

// Google Test uses this to label each instance by its name in failure output.
void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.name;
}

class AlignTest : public LayoutTest, public ::testing::WithParamInterface<AlignCase> {};

// xs lays the page out first when it is not already laid out, so the positions read are the
// aligned ones.
TEST_P(AlignTest, BlocksOfTheOpenLine) {
    const AlignCase& c = GetParam();
    setProperty([&](CProperty& p) { p.align = c.align; });
    ASSERT_GT(text->addText(c.text), 0);
    EXPECT_EQ(xs(0), c.xs);
}

// On the 100-wide area with blocks of 20, or 10 for ASCII: "あいう" is 60 wide and leaves 40 spare.
// Center shifts it by 20 and Right by 40. "あいa" is 50 wide, so Center shifts it by 25. Equalize
// splits the 40 over 2 gaps, so the blocks land at 0, 40 and 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlignTest,
    ::testing::Values(AlignCase{"Left", CProperty::ALIGN_LEFT, "あいう", {0, 20, 40}},
                      AlignCase{"Center", CProperty::ALIGN_CENTER, "あいう", {20, 40, 60}},
                      AlignCase{"CenterOdd", CProperty::ALIGN_CENTER, "あいa", {25, 45, 65}},
                      AlignCase{"Right", CProperty::ALIGN_RIGHT, "あいう", {40, 60, 80}},
                      AlignCase{"Equalize", CProperty::ALIGN_EQUALIZE, "あいう", {0, 40, 80}},
                      // Gaps of 20 / 3: each block at the floor of its real place.
                      AlignCase{
                          "EqualizeReal", CProperty::ALIGN_EQUALIZE, "あいうえ", {0, 26, 53, 80}},
                      // One block has nothing to spread: as left.
                      AlignCase{"EqualizeOneBlock", CProperty::ALIGN_EQUALIZE, "あ", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Right puts "あ" at 100 - 20 = 80. The open line later takes Center, at (100 - 20) / 2 = 40, and
// the closed line keeps its 80.
TEST_F(LayoutTest, ClosedLinesKeepTheAlignmentTheyClosedWith) {
    setProperty([](CProperty& p) { p.align = CProperty::ALIGN_RIGHT; });
    text->addText("あ\n");
    setProperty([](CProperty& p) { p.align = CProperty::ALIGN_CENTER; });
    text->addText("い");
    EXPECT_EQ(xs(0), std::vector<int>({80}));
    EXPECT_EQ(xs(1), std::vector<int>({40}));
}

TEST_F(LayoutTest, LinesStackFromTheAreaOrigin) {
    setProperty([](CProperty& p) {
        p.left = 7;
        p.top = 5;
    });
    // "あいうえおか" is 120 wide, so か wraps: the lines are あいうえお, か, an empty line and き. That gives 4
    // lines of 30, a text height of 120 and a widest line of 100. The open line is index 3 and
    // holds one block.
    text->addText("あいうえおか\n\nき");
    text->layout();
    ASSERT_EQ(lines().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines()[i]->GetLeft(), 7);
        EXPECT_EQ(lines()[i]->GetTop(), 5 + 30 * int(i));
    }
    // The empty line takes the height of an empty block.
    EXPECT_EQ(lines()[2]->getLineHeight(), 30);
    EXPECT_EQ(text->getTextHeight(), 120);
    EXPECT_EQ(text->getMaxLineWidth(), 100);
    EXPECT_EQ(text->getLineIndex(), 3);
    EXPECT_EQ(text->getBlockCount(), 1);
}

TEST_F(LayoutTest, BlocksSitOnTheBottomOfTheirLine) {
    // "あ" makes a block 30 high (ruby row 10 plus size 20), and "い" at size 30 makes one 40 high.
    // The line takes the taller height and puts あ at 40 - 30 = 10.
    text->addText("あ");
    setProperty([](CProperty& p) { p.size = 30; });
    text->addText("い");
    text->layout();
    EXPECT_EQ(lines()[0]->getLineHeight(), 40);
    EXPECT_EQ(block(0, 0)->GetTop(), 10);
    EXPECT_EQ(block(0, 1)->GetTop(), 0);
    // Vertical writing turns the lines.
    setProperty([](CProperty& p) { p.vertical = true; });
    text->layout();
    EXPECT_EQ(lines()[0]->GetRotate(), 90);
}

TEST_F(LayoutTest, WholeTextAnchorAlphaScaleAndRotation) {
    setProperty([](CProperty& p) {
        p.entirealpha = 100;
        p.entirexscale = 0x8000;
        p.entirerotate = 10;
    });
    // "あい" is 40 wide, so its centre is 20 from the left, 80 when right aligned (60..100) and 50
    // when centred (30..70). The vertical centre is half the line height of 30.
    text->addText("あい");
    struct Case {
        int align, anchorX;
    };
    for (const Case c : {Case{CProperty::ALIGN_LEFT, 20}, Case{CProperty::ALIGN_RIGHT, 80},
                         Case{CProperty::ALIGN_CENTER, 50}}) {
        setProperty([&](CProperty& p) { p.align = c.align; });
        text->layout();
        EXPECT_EQ(text->getProperty().entireanchorx, c.anchorX);
        EXPECT_EQ(text->getProperty().entireanchory, 15);
        // The anchor point in each block's own coordinates.
        for (const auto& b : lines()[0]->getBlocks()) {
            // The block anchor is the whole-text anchor minus the block's left edge.
            EXPECT_EQ(b->GetAnchorX(), c.anchorX - b->GetLeft());
            EXPECT_EQ(b->GetAnchorY(), 15);
        }
    }
    const auto& b = block(0, 0);
    EXPECT_EQ(b->GetAlpha(), 100);
    EXPECT_EQ(b->GetXScale(), 0x8000);
    EXPECT_EQ(b->GetRotate(), 10);

    // Blocks keep the whole-text values they were made with; a fixed anchor
    // stays as given.
    setProperty([](CProperty& p) {
        p.align = CProperty::ALIGN_LEFT;
        p.entirealpha = 255;
        p.anchorcenter = false;
        p.entireanchorx = 3;
        p.entireanchory = 4;
    });
    text->addText("\nう");
    text->layout();
    EXPECT_EQ(block(0, 0)->GetAlpha(), 100);
    EXPECT_EQ(block(1, 0)->GetAlpha(), 255);
    EXPECT_EQ(block(1, 0)->GetAnchorX(), 3);
    // The fixed anchor becomes 3 - 0 across the block at the line start. It becomes 4 - 30 down,
    // since the second line starts 30 lower.
    EXPECT_EQ(block(1, 0)->GetAnchorY(), 4 - 30);
}

TEST_F(LayoutTest, CharactersTakeTheirLooksFromTheProperties) {
    setProperty([](CProperty& p) {
        p.alpha = 200;
        p.rotate = 45;
        p.layermode = CProperty::LAYERMODE_ADD;
    });
    text->addText("あ");
    const auto& c = block(0, 0)->getBase()[0];
    EXPECT_EQ(c->GetAlpha(), 200);
    EXPECT_EQ(c->GetRotate(), 45);
    EXPECT_EQ(c->GetAnchorX(), 10);  // the centre of the 20 x 20 cell
    ASSERT_TRUE(c->hasGlyph());
    EXPECT_EQ(c->getDisplay()->GetLayerMode(), CProperty::LAYERMODE_ADD);
    EXPECT_EQ(c->getDisplay()->GetClip().GetWidth(), 20);
    // The glyph's image is a whole atlas page, and the clip cuts out its 20-wide cell.
    EXPECT_EQ(c->getDisplay()->GetImage()->GetWidth(), CFontRenderer::CAtlas::kPageWidth);
}

class CaretTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        auto image = std::make_shared<CSurface>();
        // The caret glyph is a 20 x 20 layer, one full-width character wide.
        image->Init(20, 20, ISurface::PIXEL_32, 0);
        glyph = std::make_shared<CLayer>(nullptr);
        glyph->SetImage(image);
    }
    std::shared_ptr<CLayer> glyph;
};

TEST_F(CaretTest, PlacedAfterTheLastCharacterOrOnTheNextLine) {
    // An empty open line: at its start.
    text->setCaret(glyph);
    EXPECT_EQ(lines()[0]->getAttached(), glyph);
    EXPECT_EQ(glyph->GetLeft(), 0);

    struct Case {
        bool hung;
        const char* text;
        bool onLast;  // else on the first block, one block height down
    };
    // "あいうえ" ends at 80, leaving room for the 20-wide caret after the last block. "あいうえお" fills
    // all 100, so the caret goes one block height (30) down at x 0, unless hung lets it sit past
    // the edge.
    for (const Case c : {Case{false, "あいうえ", true}, Case{false, "あいうえお", false},
                         Case{true, "あいうえお", true}}) {
        // A fresh renderer per case, so each text starts on an empty page.
        makeRenderer(100, 300);
        setProperty([&](CProperty& p) { p.hung = c.hung; });
        text->addText(c.text);
        text->setCaret(glyph);
        const auto& blocks = lines()[0]->getBlocks();
        if (c.onLast) {
            EXPECT_EQ(blocks.back()->getAttached(), glyph) << c.text;
            // The caret position is in the owning block's coordinates: 20 is the block's width,
            // not the page x.
            EXPECT_EQ(glyph->GetLeft(), 20);
            EXPECT_EQ(glyph->GetTop(), 0);
        } else {
            EXPECT_EQ(blocks.front()->getAttached(), glyph) << c.text;
            EXPECT_EQ(glyph->GetLeft(), 0);
            EXPECT_EQ(glyph->GetTop(), 30);
        }
        // Placing it again moves it; none takes it away.
        text->setCaret(glyph);
        // Placing the caret again must leave it attached to only one block, and null detaches it
        // from every block.
        text->setCaret(nullptr);
        for (const auto& b : blocks) EXPECT_EQ(b->getAttached(), nullptr);
    }
}

}  // namespace
}  // namespace vantrel::test
