// Characters drawn through the software back end: each glyph is a layer
// showing its cell of the atlas page.
#include <gtest/gtest.h>

#include "graphics/software/software_renderer.h"
#include "layout_fixture.h"

namespace vantrel::test {
namespace {

// Every channel within 2 (blending 255 over 0 gives 254).
::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF);
        if (d < -2 || d > 2)
            return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
    }
    return ::testing::AssertionSuccess();
}

class DrawTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        backEnd->SetHeadlessSize(120, 60);
        ASSERT_FALSE(backEnd->Init(nullptr));
        makeRenderer(100, 60, backEnd);
    }
    // Draws the page over black; the pixel at (x, y) as 0xRRGGBB.
    uint32_t drawnAt(int x, int y) {
        backEnd->Fill(0xFF000000);
        text->ProcessDraw(CMatrix2D(), 255.0f);
        return backEnd->GetPixel(CPoint(x, y)) & 0xFFFFFF;
    }
    std::shared_ptr<CSoftwareRenderer> backEnd = std::make_shared<CSoftwareRenderer>();
};

TEST_F(DrawTest, GlyphCellsLandWhereTheLayoutPutsThem) {
    setProperty([](CProperty& p) {
        p.color = 0x00FF00;
        p.left = 10;
    });
    text->addText("あ い");
    // あ: cell at x 10..29, y 10..29 (under the ruby row), box from 1 in.
    EXPECT_TRUE(near(drawnAt(15, 15), 0x00FF00u));
    EXPECT_TRUE(near(drawnAt(10, 10), 0));  // the cell's transparent border
    EXPECT_TRUE(near(drawnAt(15, 5), 0));   // the ruby row is empty
    EXPECT_TRUE(near(drawnAt(35, 15), 0));  // the space
    EXPECT_TRUE(near(drawnAt(45, 15), 0x00FF00u));

    // Whole-text alpha reaches every glyph.
    text->clear();
    setProperty([](CProperty& p) { p.entirealpha = 0; });
    text->addText("あ");
    EXPECT_TRUE(near(drawnAt(15, 15), 0));

    // The visible property hides the page.
    text->clear();
    setProperty([](CProperty& p) {
        p.entirealpha = 255;
        p.visible = false;
    });
    text->addText("あ");
    EXPECT_TRUE(near(drawnAt(15, 15), 0));
    setProperty([](CProperty& p) { p.visible = true; });
    EXPECT_TRUE(near(drawnAt(15, 15), 0x00FF00u));
}

TEST_F(DrawTest, FadingLinesLieUnderTheNewPage) {
    CTweenInfo out;
    out.param = CTweenInfo::PARAM_LEFT;
    out.diff = 40;
    out.msec = 100;
    out.hiding = true;
    setProperty([](CProperty& p) { p.color = 0xFF0000; });
    text->addText("あ");
    text->clear({out});
    setProperty([](CProperty& p) { p.color = 0x0000FF; });
    text->addText("い");
    EXPECT_TRUE(near(drawnAt(5, 15), 0x0000FFu));  // the new page over the old
    UpdateTweens(0);
    UpdateTweens(100);  // the old character has moved 40 to the right
    EXPECT_TRUE(near(drawnAt(45, 15), 0xFF0000u));
    EXPECT_TRUE(near(drawnAt(5, 15), 0x0000FFu));
}

TEST_F(DrawTest, CopiesDrawTheSamePage) {
    text->addText("あい");
    const uint32_t before = drawnAt(25, 15);
    EXPECT_TRUE(near(before, 0xFFFFFF));
    auto copy = std::dynamic_pointer_cast<CTextRenderer>(text->Clone(true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAddedCount(), 2);
    EXPECT_EQ(copy->getLines().size(), text->getLines().size());
    EXPECT_NE(copy->getLines()[0], text->getLines()[0]);
    text.reset();
    backEnd->Fill(0xFF000000);
    copy->ProcessDraw(CMatrix2D(), 255.0f);
    EXPECT_EQ(backEnd->GetPixel(CPoint(25, 15)) & 0xFFFFFF, before);
    // A copy without state has the settings but an empty page.
    auto empty = std::dynamic_pointer_cast<CTextRenderer>(copy->Clone(false));
    EXPECT_EQ(empty->getAddedCount(), 0);
    EXPECT_EQ(empty->getProperty(), copy->getProperty());
    EXPECT_EQ(empty->getLines().size(), 1u);
}

}  // namespace
}  // namespace vantrel::test
