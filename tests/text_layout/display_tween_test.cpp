// Display tweens: showNew over new or all characters, character numbering,
// page ends with fading lines, finishing and the finished tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "layout_fixture.h"

namespace vantrel::test {
namespace {

CTweenInfo fadeIn(int delay = 30) {
    CTweenInfo info;
    info.param = CTweenInfo::PARAM_ALPHA;
    info.diff = -255;
    info.msec = 300;
    info.delay = delay;
    return info;
}

std::vector<TweenTime> delaysOf(const std::vector<int>& handles) {
    std::vector<TweenTime> out;
    for (int h : handles) out.push_back(tweenOf(h) ? tweenOf(h)->GetDelay() : -1);
    return out;
}

int alphaOf(const CTextRenderer::CharPtr& c) {
    return c->GetAlpha();
}

TEST_F(LayoutTest, ShowNewWithKeepAnimatesOnlyTheNewCharacters) {
    text->addText("あい");
    text->showNew({fadeIn()}, true);
    EXPECT_EQ(delaysOf(text->getShowTweens()), std::vector<TweenTime>({0, 30}));
    // Shown characters start at current + diff and run back.
    EXPECT_EQ(alphaOf(block(0, 0)->getBase()[0]), 0);
    EXPECT_FALSE(text->isShowFinished());
    text->finishShow();
    EXPECT_TRUE(text->isShowFinished());
    EXPECT_EQ(alphaOf(block(0, 1)->getBase()[0]), 255);

    text->addText("う");
    text->showNew({fadeIn()}, true);
    EXPECT_EQ(delaysOf(text->getShowTweens()), std::vector<TweenTime>({0}));
    EXPECT_EQ(alphaOf(block(0, 0)->getBase()[0]), 255);
    EXPECT_EQ(alphaOf(block(0, 2)->getBase()[0]), 0);
    EXPECT_EQ(text->getDisplayedCount(), 3);

    // A second call with nothing new animates nothing more.
    text->finishShow();
    text->showNew({fadeIn()}, true);
    EXPECT_TRUE(text->getShowTweens().empty());

    // keep false: the whole page again.
    text->showNew({fadeIn()}, false);
    EXPECT_EQ(delaysOf(text->getShowTweens()), std::vector<TweenTime>({0, 30, 60}));
}

TEST_F(LayoutTest, TweensRunBetweenTheShownValueAndTheOffset) {
    text->addText("あ");
    CTweenInfo slide;
    slide.param = CTweenInfo::PARAM_LEFT;
    slide.diff = -10;
    slide.msec = 100;
    slide.turn = 2;
    CTweenInfo hide = fadeIn(0);
    hide.hiding = true;
    CTweenInfo none;  // param 6: no tween
    text->showNew({slide, hide, none}, true);
    const auto& handles = text->getShowTweens();
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(tweenOf(handles[0])->GetFrom(), -10);
    EXPECT_EQ(tweenOf(handles[0])->GetTo(), 0);
    EXPECT_EQ(tweenOf(handles[0])->GetYoyo(), 2);
    EXPECT_EQ(tweenOf(handles[1])->GetFrom(), 255);
    EXPECT_EQ(tweenOf(handles[1])->GetTo(), 0);
    const auto& c = block(0, 0)->getBase()[0];
    EXPECT_EQ(c->GetLeft(), -10);
    EXPECT_EQ(c->GetAlpha(), 255);

    // Run to the end on the frame clock.
    UpdateTweens(1000);
    UpdateTweens(1050);
    EXPECT_EQ(c->GetLeft(), -5);
    EXPECT_FALSE(text->isShowFinished());
    for (TweenTime t = 1100; t <= 1400; t += 100) UpdateTweens(t);
    EXPECT_TRUE(text->isShowFinished());
    EXPECT_EQ(c->GetLeft(), 0);
    EXPECT_EQ(c->GetAlpha(), 0);

    // Relaying out puts the character's own values back.
    text->finishShowAndRelayout();
    text->layout();
    EXPECT_EQ(c->GetAlpha(), 255);
}

TEST_F(LayoutTest, LayingOutAgainLeavesRunningTweensAlone) {
    text->addText("あ");
    text->showNew({fadeIn()}, true);
    UpdateTweens(1000);
    UpdateTweens(1150);
    const auto& c = block(0, 0)->getBase()[0];
    const int midway = c->GetAlpha();
    EXPECT_GT(midway, 0);
    text->addText("い");  // the page is laid out again before the next draw
    text->layout();
    EXPECT_EQ(c->GetAlpha(), midway);
}

TEST_F(LayoutTest, RubyAndBlockNumbers) {
    setProperty([](CProperty& p) { p.width = 400; });
    text->addText("あ");
    text->addBlock("漢字", "かんじがな");
    text->addText("い");
    std::vector<int> chars, blocks;
    std::vector<double> ruby;
    text->numberCharacters(0, chars, ruby, blocks);
    EXPECT_EQ(chars, std::vector<int>({0, 1, 2, 3}));
    ASSERT_EQ(ruby.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(ruby[i], 1 + 0.4 * i);
    EXPECT_EQ(blocks, std::vector<int>({0, 1, 3}));
    // From the ruby block's first character on (index 1).
    text->numberCharacters(1, chars, ruby, blocks);
    EXPECT_EQ(chars, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(blocks, std::vector<int>({0, 2}));

    // Ruby delays truncate the real number times the delay; entire entries
    // give each block one tween.
    text->showNew({fadeIn(25)}, false);
    EXPECT_EQ(delaysOf(text->getShowTweens()),
              std::vector<TweenTime>({0, 25, 50, 25, 35, 45, 55, 65, 75}));
    text->finishShow();
    CTweenInfo entire = fadeIn(25);
    entire.entire = true;
    text->showNew({entire}, false);
    EXPECT_EQ(delaysOf(text->getShowTweens()), std::vector<TweenTime>({0, 25, 75}));
    EXPECT_EQ(block(0, 1)->GetAlpha(), 0);
    EXPECT_EQ(alphaOf(block(0, 1)->getBase()[0]), 255);
}

TEST_F(LayoutTest, RandomDelaysShuffleTheNumbers) {
    setProperty([](CProperty& p) { p.width = 400; });
    text->addText("あいうえおかきくけこさし");
    text->seedRandom(7);
    CTweenInfo info = fadeIn(10);
    info.randomdelay = true;
    text->showNew({info}, true);
    std::vector<TweenTime> delays = delaysOf(text->getShowTweens());
    EXPECT_NE(delays, std::vector<TweenTime>({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}));
    std::sort(delays.begin(), delays.end());
    EXPECT_EQ(delays, std::vector<TweenTime>({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}));
}

TEST_F(LayoutTest, PageEndWithFadingLines) {
    CTweenInfo out = fadeIn(0);
    out.hiding = true;
    text->addText("あいうえおか");
    text->showNew({fadeIn()}, true);
    const auto oldLines = lines();
    text->clear({out});
    // Show tweens were finished; the old lines fade under the new page.
    EXPECT_TRUE(text->getShowTweens().empty());
    EXPECT_EQ(text->getFadingLines(), oldLines);
    EXPECT_EQ(text->getHideTweens().size(), 6u);
    EXPECT_FALSE(text->isHideFinished());
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(blockCount(0), 0u);
    EXPECT_EQ(text->getAddedCount(), 0);
    EXPECT_EQ(text->getLineIndex(), 0);
    EXPECT_EQ(text->getTextHeight(), 0);

    // An empty page is left alone: the previous page keeps fading.
    text->clear({out});
    text->clear();
    EXPECT_EQ(text->getFadingLines(), oldLines);
    EXPECT_FALSE(text->isHideFinished());

    // The next page end finishes them and drops them.
    text->addText("き");
    text->clear();
    EXPECT_TRUE(text->getFadingLines().empty());
    EXPECT_TRUE(text->isHideFinished());
    EXPECT_EQ(alphaOf(oldLines[0]->getBlocks()[0]->getBase()[0]), 0);
    EXPECT_TRUE(text->getHideTweens().empty());
}

}  // namespace
}  // namespace vantrel::test
