// Scenario runs driven by played-back input (-input): click waits, key
// handlers, engine-event handlers, the right-click subroutine and auto mode.
#include <gtest/gtest.h>

#include "scenario_game.h"

namespace vantrel {
namespace {

using test::ScenarioGame;

// Runs `game` for `frames` frames with `input` as its input script.
ScenarioGame::Result runWithInput(const ScenarioGame& game, int frames, const std::string& input) {
    game.write("input.txt", input);
    return game.run(frames, {"-input", (game.path() / "input.txt").string()});
}

TEST(InputEvents, AdvanceInputEndsAClickWait) {
    struct Case {
        const char* input;
        bool advances;
    } cases[] = {
        {"", false},
        {"5 click 10 10\n", true},
        {"5 click 320 240\n", true},     // the client area's far corner
        {"5 click 321 10\n", false},     // outside the 320x240 window
        {"5 rclick 10 10\n", false},     // not an advance key
        {"5 down 13\n6 up 13\n", true},  // Enter
        {"5 wheel down\n", true},
        {"5 wheel up\n", false},
    };
    ScenarioGame game;
    game.write("main.iet", "[@]\n[set name=after value=yes]\n[stop]\n");
    for (const Case& c : cases) {
        auto r = runWithInput(game, 20, c.input);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.has("after"), c.advances) << c.input;
    }
}

// A label alone refers to the file that set the handler.
TEST(InputEvents, SetOnPushFiresOnTheKeysPressedEdgeInAStop) {
    ScenarioGame game;
    game.write("sub.iet",
               "*register\n"
               "[setonpush key=66 label=pushed]\n"
               "[return]\n"
               "*pushed\n"
               "[set name=where value=sub]\n"
               "[stop]\n");
    struct Case {
        const char* wait;
        const char* where;
    } cases[] = {
        {"[stop]", "sub"},
        {"[@]", "sub"},
        {"[wait time=60000]", "<absent>"},  // not in a timed wait
        {"[delonpush key=66]\n[stop]", "<absent>"},
    };
    for (const Case& c : cases) {
        game.write("main.iet", std::string("[call file=sub.iet label=register]\n") + c.wait +
                                   "\n*pushed\n[set name=where value=main]\n[stop]\n");
        auto r = runWithInput(game, 12, "5 down 66\n6 up 66\n");
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("where"), c.where) << c.wait;
    }
}

// The handler-only form runs its tag from an empty position and then goes on
// where the engine was: hidden, then back in the click wait.
TEST(InputEvents, HideInHandlerRunsItsTagAndTheScenarioContinues) {
    ScenarioGame game;
    game.write("main.iet",
               "[hide allow=1]\n"
               "[setonhidein handler=set name=hidden value=yes]\n"
               "[setonhideout label=shown call=1]\n"
               "[@]\n"
               "[set name=after value=$shown]\n"
               "[stop]\n"
               "*shown\n"
               "[set name=shown value=yes]\n"
               "[return]\n");
    const std::string hide = "5 down 32\n6 up 32\n";
    auto r = runWithInput(game, 20, hide);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("hidden"), "yes");
    EXPECT_FALSE(r.has("shown")) << "still hidden";

    // A click shows the layers again (the click wait stays); the next ends it.
    r = runWithInput(game, 40, hide + "15 click 5 5\n");
    EXPECT_EQ(r.var("shown"), "yes");
    EXPECT_FALSE(r.has("after"));
    r = runWithInput(game, 40, hide + "15 click 5 5\n25 click 5 5\n");
    EXPECT_EQ(r.var("after"), "yes");
}

TEST(InputEvents, RightClickOpensTheSubroutineAndLeavesThroughItsLabel) {
    ScenarioGame game;
    game.write("rclick.iet",
               "[set name=opened value=yes]\n"
               "[@]\n"
               "*leave\n"
               "[set name=left value=yes]\n"
               "[return]\n");
    game.write("main.iet", "[rclick allow=1]\n[@]\n[set name=after value=$left]\n[stop]\n");
    auto r = runWithInput(game, 20, "5 rclick 10 10\n");
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("opened"), "yes");
    EXPECT_FALSE(r.has("left"));
    // Esc leaves it; the main scenario's click wait is back and a click ends it.
    r = runWithInput(game, 30, "5 rclick 10 10\n10 down 27\n11 up 27\n");
    EXPECT_EQ(r.var("left"), "yes");
    EXPECT_FALSE(r.has("after"));
    r = runWithInput(game, 30, "5 rclick 10 10\n10 down 27\n11 up 27\n15 click 10 10\n");
    EXPECT_EQ(r.var("after"), "yes");

    // Not allowed: the right button does nothing.
    game.write("main.iet", "[@]\n[stop]\n");
    r = runWithInput(game, 20, "5 rclick 10 10\n");
    EXPECT_FALSE(r.has("opened"));
}

// Auto mode comes on with A in frame 3; each click wait then ends 1000 ms
// (s.automodewait) after it began: the first in frame 65, the second in frame
// 127. A click in frame 100 switches auto mode off and is not an advance.
TEST(InputEvents, AutoModeKeyEndsClickWaitsUntilAClickSwitchesItOff) {
    ScenarioGame game;
    game.write("main.iet",
               "[automode allow=1]\n"
               "[@]\n[set name=first value=yes]\n"
               "[@]\n[set name=second value=yes]\n"
               "[stop]\n");
    const std::string keyA = "3 down 65\n4 up 65\n";
    struct Case {
        int frames;
        std::string input;
        bool first, second;
        const char* automode;
    } cases[] = {
        {60, keyA, false, false, "1"},
        {70, keyA, true, false, "1"},
        {130, keyA, true, true, "0"},  // `stop` ends auto mode
        {200, keyA + "100 click 5 5\n", true, false, "0"},
        {60, "", false, false, "0"},
    };
    for (const Case& c : cases) {
        auto r = runWithInput(game, c.frames, c.input);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.has("first"), c.first) << c.frames << " " << c.input;
        EXPECT_EQ(r.has("second"), c.second) << c.frames << " " << c.input;
        EXPECT_EQ(r.var("s.status.automode"), c.automode) << c.frames << " " << c.input;
    }
}

}  // namespace
}  // namespace vantrel
