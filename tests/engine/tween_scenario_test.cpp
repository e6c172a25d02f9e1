// Tweens and cell animations run by the built engine, headless on its
// virtual 60 Hz clock (frame n is (n - 1) * 16.7 ms after frame 1), seen
// through frame pictures (-shot).
#include <gtest/gtest.h>

#include <filesystem>

#include "scenario_pictures.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
// The blue image (alpha 200) over the background.
constexpr uint32_t kBlueOnBackground = 0x0A0AD2;

fs::path shot(const TempDir& shots, int frame) {
    return framePicture(shots.path(), frame);
}

// The red square moves from left 0 to 40 in 500 ms with `sync`; the green
// one is made only after the tween, so it shows only once the tween is over.
TEST(TweenScenario, SyncTweenHoldsTheScenarioUntilItEnds) {
    LayerGame game;
    TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n[flip]\n"
               "[lytween id=a param=left from=0 to=40 msec=500 sync=1]\n"
               "[lyc id=b file=green]\n[flip]\n[stop]\n");
    // The tween starts in frame 2 and ends about 500 ms later, in frame 32 or 33.
    auto r = runWith(game, 36, "", "20,30,36", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // Frame 20: about 300 ms in, the square spans 24..63.
    EXPECT_EQ(colourAt(shot(shots, 20), 20, 10), kBackground);
    EXPECT_TRUE(near(colourAt(shot(shots, 20), 30, 10), kRed));
    // Frame 30: nearly there, and the scenario still waits.
    EXPECT_EQ(colourAt(shot(shots, 30), 20, 10), kBackground);
    EXPECT_TRUE(near(colourAt(shot(shots, 30), 40, 10), kRed));
    // Frame 36: at 40, and the scenario went on.
    EXPECT_TRUE(near(colourAt(shot(shots, 36), 10, 10), kGreen));
    EXPECT_TRUE(near(colourAt(shot(shots, 36), 39, 10), kGreen));
    EXPECT_TRUE(near(colourAt(shot(shots, 36), 40, 10), kRed));
}

// `delete` removes the layer as lydel does when the tween ends: it goes
// from the picture at the next flip.
TEST(TweenScenario, DeleteRemovesTheLayerAtTheEnd) {
    LayerGame game;
    TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n[flip]\n"
               "[lytween id=a param=left from=0 to=40 msec=300 delete=1]\n"
               "[wait time=500]\n[flip]\n[stop]\n");
    auto r = runWith(game, 40, "", "10,25,40", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // Frame 10: on its way (about 150 ms: left 20).
    EXPECT_EQ(colourAt(shot(shots, 10), 10, 10), kBackground);
    EXPECT_TRUE(near(colourAt(shot(shots, 10), 30, 10), kRed));
    // Frame 25: the tween has ended and deleted the layer; it shows until
    // the flip after the wait.
    EXPECT_TRUE(near(colourAt(shot(shots, 25), 45, 10), kRed));
    // Frame 40: gone.
    EXPECT_EQ(colourAt(shot(shots, 40), 45, 10), kBackground);
    EXPECT_EQ(colourAt(shot(shots, 40), 10, 10), kBackground);
}

// Cells at 0 (red), 100 (blue) and 200 (green): "a" with an end marker at
// 300 loops every 300 ms; "b" (its cells placed at left 40 by the tag's
// property attributes) has no marker and shows nothing from 200 ms on.
TEST(TweenScenario, AnimationLoopsAtItsEndMarker) {
    LayerGame game;
    TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n"
               "[anime id=a mode=init file=red]\n"
               "[anime id=a mode=add file=blue time=100]\n"
               "[anime id=a mode=add file=green time=200]\n"
               "[anime id=a mode=end time=300]\n"
               "[anime id=b mode=init file=red left=40]\n"
               "[anime id=b mode=add file=blue time=100 left=40]\n"
               "[anime id=b mode=add file=green time=200 left=40]\n"
               "[flip]\n[stop]\n");
    auto r = runWith(game, 34, "", "4,10,16,22,28,34", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    struct Case {
        int frame;  // (frame - 1) * 16.7 ms after the start
        uint32_t a, b;
    } cases[] = {
        {4, kRed, kRed},                             // 50 ms
        {10, kBlueOnBackground, kBlueOnBackground},  // 150 ms
        {16, kGreen, kBackground},                   // 250 ms
        {22, kRed, kBackground},                     // 350 ms: 50 ms into the second loop
        {28, kBlueOnBackground, kBackground},        // 450 ms
        {34, kGreen, kBackground},                   // 550 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_TRUE(near(colourAt(shot(shots, c.frame), 20, 20), c.a));
        EXPECT_TRUE(near(colourAt(shot(shots, c.frame), 60, 20), c.b));
    }
}

TEST(TweenScenario, AnimeReportsMissingAnimationsAndCells) {
    LayerGame game;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n"
               "[anime id=x mode=add file=red time=100]\n"
               "[anime id=0 mode=end time=100]\n"
               "[anime id=x mode=init file=missing]\n"
               "[stop]\n");
    auto r = runWith(game, 3, "", "", "");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    const char* const noAnimation = "] 指定されたアニメーションが見つかりません。";
    EXPECT_NE(r.log.find(std::string("main.iet(2): [anime id=\"x\"") + noAnimation),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find(std::string("main.iet(3): [anime id=\"0\"") + noAnimation),
              std::string::npos)
        << "an image layer is no animation";
    EXPECT_NE(r.log.find("main.iet(4): [anime file=\"missing\"] "
                         "指定されたファイルは見つからないか、非対応形式です。"),
              std::string::npos);
}

}  // namespace
}  // namespace vantrel
