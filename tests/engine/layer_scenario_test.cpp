// Layer scenarios run by the built engine: headless, with played-back mouse
// input (-input) and frame pictures (-shot). Pictures are drawn by the
// software back end and compared byte for byte with the golden files in
// tests/engine/golden; VANTREL_UPDATE_GOLDEN=1 (scripts/update-golden.sh)
// writes the pictures of this run there instead.
#include <gtest/gtest.h>

#include <filesystem>

#include "scenario_pictures.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Red (layer a) and blue (layer b, moved to 20, 20) both cover (30, 30), where blue lies on top.
// Blue's handler always fires, and red's fires only when blue's handler has `penetration=1`.
TEST(LayerScenario, OnlyTheTopNonPenetratingLayerTakesTheClick) {
    struct Case {
        const char* upper;  // extra attributes of the upper layer's handler
        bool lowerFires;
    } cases[] = {{"", false}, {" penetration=1", true}, {" penetration=0", false}};
    LayerGame game;
    test::TempDir shots;
    // Only the first case takes a picture of frame 3 and checks it against the golden one; later
    // cases pass an empty shot list.
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper);
        game.write("main.iet", std::string("[lyc id=0 file=bg]\n[lyc id=a file=red]\n"
                                           "[lyc id=b file=blue]\n"
                                           "[lyprop id=b left=20 top=20]\n"
                                           "[flip]\n"
                                           "[setonclick id=a handler=set name=a value=1]\n"
                                           "[setonclick id=b handler=set name=b value=1") +
                                   c.upper + "]\n[stop]\n");
        // The move in frame 1 sets the cursor at (70, 50), off both squares, and the click in
        // frame 4 lands at (30, 30), on both.
        auto r = runWith(game, 8, "1 move 70 50\n4 click 30 30\n", first ? "3" : "", shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("b"), "1");
        EXPECT_EQ(r.has("a"), c.lowerFires);
        if (first) expectGolden(shots.path() / "frame-000003.png", "layer_overlap.png");
        first = false;
    }
}

TEST(LayerScenario, RolloverOnceOnEntryRolloutOnceOnExit) {
    LayerGame game;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n"
               "[flip]\n"
               "[setonrollover id=a label=over call=1]\n"
               "[setonrollout id=a label=out call=1]\n"
               "[stop]\n"
               "*over\n[set name=over value=yes]\n[return]\n"
               "*out\n[set name=out value=yes]\n[return]\n");
    // The red square covers 0..39, so (10, 10) in frame 4 enters it, the moves to (12, 12) and
    // (39, 39) stay inside, (41, 20) in frame 8 leaves it, and (60, 20) stays outside. That gives
    // one rollover and one rollout.
    auto r = runWith(game, 14,
                     "1 move 70 50\n4 move 10 10\n5 move 12 12\n6 move 39 39\n"
                     "8 move 41 20\n9 move 60 20\n",
                     "", "");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // The log counts `set` tags the handlers ran, so a repeated entry or exit would give 2.
    EXPECT_EQ(count(r.log, "set name=\"over\""), 1) << r.log;
    EXPECT_EQ(count(r.log, "set name=\"out\""), 1) << r.log;
    // Entered at frame 4 and left at frame 8: the rollover ran first.
    EXPECT_LT(r.log.find("set name=\"over\""), r.log.find("set name=\"out\""));
}

TEST(LayerScenario, DraggedLayerFollowsTheMouseAndTakesNoClick) {
    LayerGame game;
    test::TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n"
               "[lyprop id=a draggable=1]\n"
               "[flip]\n"
               "[setonclick id=a label=clicked call=1]\n"
               "[setondragin id=a label=din call=1]\n"
               "[setondrag id=a label=dmove call=1]\n"
               "[setondragout id=a label=dout call=1]\n"
               "[stop]\n"
               "*clicked\n[set name=clicked value=yes]\n[return]\n"
               "*din\n[set name=din value=yes]\n[return]\n"
               "*dmove\n[set name=dmove value=yes]\n[return]\n"
               "*dout\n[set name=dout value=yes]\n[return]\n");
    // The button goes down at (10, 10) in frame 4 and moves twice, giving two drag events, to (30,
    // 20). It goes up in frame 7. The release ends the drag and is not taken as a click.
    auto r = runWith(game, 12,
                     "1 move 70 50\n3 move 10 10\n4 down 1\n5 move 20 15\n6 move 30 20\n"
                     "7 up 1\n8 move 70 50\n",
                     "10", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(count(r.log, "set name=\"din\""), 1) << r.log;
    EXPECT_EQ(count(r.log, "set name=\"dmove\""), 2) << r.log;
    EXPECT_EQ(count(r.log, "set name=\"dout\""), 1) << r.log;
    EXPECT_FALSE(r.has("clicked"));
    // Moved by the mouse's (20, 10): the red square now spans (20..59, 10..49).
    const fs::path shot = shots.path() / "frame-000010.png";
    // Each edge is checked inside and one pixel outside; `near` allows for the blend's 254.
    EXPECT_TRUE(near(colourAt(shot, 20, 10), 0xFF0000));
    EXPECT_EQ(colourAt(shot, 19, 10), kBackground);
    EXPECT_EQ(colourAt(shot, 20, 9), kBackground);
    EXPECT_TRUE(near(colourAt(shot, 59, 49), 0xFF0000));
    EXPECT_EQ(colourAt(shot, 60, 49), kBackground);
    expectGolden(shot, "layer_drag.png");
}

TEST(LayerScenario, DisabledClickHandlerStaysAndFiresOnceEnabled) {
    LayerGame game;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n"
               "[flip]\n"
               "[lyevent id=a type=click mode=init label=hit call=1]\n"
               "[lyevent id=a type=click mode=disable]\n"
               "[wait time=300]\n"
               "[lyevent id=a type=click mode=enable]\n"
               "[stop]\n"
               "*hit\n[set name=hit value=yes]\n[return]\n");
    // The first click falls in the wait (about 18 frames), the second after it.
    auto r = runWith(game, 40, "3 click 10 10\n30 click 10 10\n", "", "");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(count(r.log, "set name=\"hit\""), 1) << r.log;
    // The one `hit` in the log comes after the enable, so the first click fired nothing.
    EXPECT_LT(r.log.find("mode=\"enable\""), r.log.find("set name=\"hit\""));
}

TEST(LayerScenario, NegativeTwiceRestoresThePicture) {
    LayerGame game;
    test::TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n"
               "[flip]\n"
               "[wait time=300]\n"
               "[lyedit id=a mode=negative]\n"
               "[wait time=300]\n"
               "[lyedit id=a mode=negative]\n"
               "[stop]\n");
    // Frame 5 comes before the first negative, frame 25 lies between the two, and frame 45 after
    // the second.
    auto r = runWith(game, 50, "", "5,25,45", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_TRUE(near(colourAt(shots.path() / "frame-000005.png", 5, 5), 0xFF0000));
    // Negating red 0xFF0000 gives 0x00FFFF.
    EXPECT_TRUE(near(colourAt(shots.path() / "frame-000025.png", 5, 5), 0x00FFFF));
    EXPECT_TRUE(near(colourAt(shots.path() / "frame-000045.png", 5, 5), 0xFF0000));
    // (50, 50) lies outside the red square, so it keeps the background colour after both
    // negatives.
    EXPECT_EQ(colourAt(shots.path() / "frame-000045.png", 50, 50), kBackground);
}

TEST(LayerScenario, FailedLycReportsAndLeavesTheLayerAlone) {
    LayerGame game;
    test::TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[lyc id=a file=red]\n"
               "[flip]\n"
               "[lyc id=a file=missing]\n"
               "[lyc id=a file=blue mask=colour]\n"
               "[lyc id=a file=blue mask=nothere]\n"
               "[lyc id=m file=blue mask=ramp]\n"
               "[lyprop id=m left=40 top=20]\n"
               "[flip]\n"
               "[stop]\n");
    // Four frames are enough to reach the final `[flip]`; frame 3 is the one pictured.
    auto r = runWith(game, 4, "", "3", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    const char* const message = "] 指定されたファイルは見つからないか、非対応形式です。";
    EXPECT_NE(r.log.find(std::string("main.iet(4): [lyc file=\"missing\"") + message),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find(std::string("main.iet(5): [lyc mask=\"colour\"") + message),
              std::string::npos);
    EXPECT_NE(r.log.find(std::string("main.iet(6): [lyc mask=\"nothere\"") + message),
              std::string::npos);
    // The red layer is still there; the masked blue one fades in from the left.
    const fs::path shot = shots.path() / "frame-000003.png";
    EXPECT_TRUE(near(colourAt(shot, 5, 5), 0xFF0000));
    expectGolden(shot, "layer_lyc.png");
}

}  // namespace
}  // namespace vantrel
