// Links over runs of characters, driven through the real event pass with a
// played mouse: highlight layers, hover pulses, clicks and enabling.
#include <gtest/gtest.h>

#include "graphics/layer/layer_input.h"
#include "graphics/tween/tween.h"
#include "layout_fixture.h"

namespace vantrel::test {
namespace {

using CLinkChar = CLinkableTextRenderer::CLinkableOneChar;

class CPlayedMouse : public ILayerInput {
  public:
    int GetMouseX() override { return x; }
    int GetMouseY() override { return y; }
    bool IsLeftPressed() override { return pressed; }
    bool IsLeftDown() override { return pressed; }
    int x = -100, y = -100;
    bool pressed = false;
};

CScriptBlock record(const char* label) {
    CScriptBlock block("link");
    block.set("label", label);
    return block;
}

// Page: あい in link *a, う outside, えお in link *b (characters 20 px wide,
// base glyphs from y = 10 to 30 on the first line).
class LinkTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        SetLayerInput(mouse);
        text->setLinkAction([this](const CScriptBlock& r) {
            fired.push_back(std::string(r.get("label")));
            onFire();
        });
        text->beginLink(record("*a"));
        text->addText("あい");
        text->endLink();
        text->addText("う");
        text->beginLink(record("*b"));
        text->addText("えお");
        text->endLink();
    }
    void TearDown() override {
        SetLayerInput(nullptr);
        LayoutTest::TearDown();
    }
    // One event pass with the mouse at (x, y).
    void frame(int x, int y, bool pressed = false) {
        mouse->x = x;
        mouse->y = y;
        mouse->pressed = pressed;
        text->ProcessEvents(CMatrix2D(), 255.0f);
    }
    std::shared_ptr<CLinkChar> charAt(size_t index) const {
        return std::dynamic_pointer_cast<CLinkChar>(block(0, index)->getBase()[0]);
    }

    std::shared_ptr<CPlayedMouse> mouse = std::make_shared<CPlayedMouse>();
    std::vector<std::string> fired;
    std::function<void()> onFire = [] {};
};

TEST_F(LinkTest, CharactersOfALinkCarryHighlights) {
    ASSERT_EQ(text->getLinks().size(), 2u);
    EXPECT_EQ(text->getLinks()[0]->getChars().size(), 2u);
    EXPECT_EQ(text->getLinks()[1]->getChars().size(), 2u);
    EXPECT_EQ(charAt(2)->getHighlight(), nullptr);
    const LayerPtr& highlight = charAt(0)->getHighlight();
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->GetWidth(), 20);
    EXPECT_EQ(highlight->GetHeight(), 20);  // size + spacemiddle + spacebottom
    EXPECT_EQ(highlight->GetLayerMode(), CProperty::LAYERMODE_ADD);
    EXPECT_EQ(highlight->GetAlpha(), 0);
    EXPECT_EQ(highlight->GetImage()->GetPixel(CPoint(3, 3)), 0xFFFFFFFFu);

    // Ruby characters get a highlight of ruby height, spacetop above them.
    setProperty([](CProperty& p) {
        p.spacetop = 2;
        p.width = 400;
    });
    text->beginLink(record("*c"));
    text->addBlock("字", "じ");
    const auto& links = text->getLinks();
    ASSERT_EQ(links.back()->getChars().size(), 2u);
    const LayerPtr& ruby = links.back()->getChars()[1]->getHighlight();
    EXPECT_EQ(ruby->GetHeight(), 12);
    EXPECT_EQ(ruby->GetTop(), -2);

    // Laying out ends an open link: later text is outside it.
    text->layout();
    text->addText("か");
    EXPECT_FALSE(text->isLinkOpen());
    EXPECT_EQ(links.back()->getChars().size(), 2u);
}

TEST_F(LinkTest, ClickDisablesEveryLinkBeforeItsHandlerRuns) {
    bool checked = false;
    onFire = [&] {
        for (const auto& link : text->getLinks()) {
            for (const auto& c : link->getChars()) {
                EXPECT_EQ(c->getHighlight()->GetAlpha(), 0);
                EXPECT_EQ(c->getTween(), 0);
                c->getHighlight()->GetEventHandler(ILayer::EVENT_CLICK)();
                EXPECT_FALSE(c->isClicked()) << "a handler still answers";
            }
        }
        checked = true;
    };
    frame(85, 15);  // hover over お: link *b pulses
    EXPECT_NE(charAt(3)->getTween(), 0);
    frame(25, 15, true);  // click い
    EXPECT_EQ(fired, std::vector<std::string>({"*a"}));
    EXPECT_TRUE(checked);
    for (const auto& link : text->getLinks()) EXPECT_FALSE(link->isHovered());

    // Disabled links take no more clicks until they are enabled again.
    frame(85, 15, true);
    EXPECT_EQ(fired.size(), 1u);
    text->enableLinks();
    frame(-50, -50);
    frame(85, 15, true);
    EXPECT_EQ(fired, std::vector<std::string>({"*a", "*b"}));

    // Text outside the links takes no clicks.
    text->enableLinks();
    frame(45, 15, true);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(LinkTest, HoverPulsesTheWholeLinkAndTurnsBackToZero) {
    frame(65, 15);  // over え
    auto e = charAt(3), o = charAt(4);
    ASSERT_NE(e->getTween(), 0);
    EXPECT_TRUE(text->getLinks()[1]->isHovered());
    EXPECT_EQ(charAt(0)->getTween(), 0);
    UpdateTweens(1000);
    UpdateTweens(1250);
    EXPECT_EQ(e->getHighlight()->GetAlpha(), 64);
    EXPECT_EQ(o->getHighlight()->GetAlpha(), 64);

    // Leaving on the forward pass: up to 128, then back down to 0, and done.
    frame(-50, -50);
    EXPECT_FALSE(text->getLinks()[1]->isHovered());
    UpdateTweens(1500);
    EXPECT_EQ(o->getHighlight()->GetAlpha(), 128);
    UpdateTweens(1750);
    UpdateTweens(2000);
    EXPECT_EQ(o->getHighlight()->GetAlpha(), 0);
    EXPECT_FALSE(IsTweenRunning(o->getTween()));

    // Leaving on a backward pass ends at 0 as well.
    frame(65, 15);
    UpdateTweens(3000);
    UpdateTweens(3600);  // past the turn: on the way down
    ASSERT_TRUE(tweenOf(o->getTween()) && tweenOf(o->getTween())->IsBackward());
    frame(-50, -50);
    UpdateTweens(4000);
    EXPECT_EQ(o->getHighlight()->GetAlpha(), 0);
    EXPECT_FALSE(IsTweenRunning(o->getTween()));
}

TEST_F(LinkTest, PageEndDropsLinksAndStopsPulses) {
    frame(65, 15);
    const int pulse = charAt(3)->getTween();
    ASSERT_NE(pulse, 0);
    text->clear();
    EXPECT_TRUE(text->getLinks().empty());
    EXPECT_FALSE(IsDisplayTweenActive(pulse));

    // A copy of a page keeps its links over the copied characters.
    text->beginLink(record("*d"));
    text->addText("か");
    auto copy = std::dynamic_pointer_cast<CLinkableTextRenderer>(text->Clone(true));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getLinks().size(), 1u);
    const auto& copied = copy->getLinks()[0]->getChars();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], copy->getLines()[0]->getBlocks()[0]->getBase()[0]);
    EXPECT_NE(copied[0], text->getLinks()[0]->getChars()[0]);
    EXPECT_EQ(copy->getAddedCount(), 1);
}

}  // namespace
}  // namespace vantrel::test
