// Save slots across runs of the built engine: a game saved mid-scene and
// loaded by a fresh run shows the same picture; the order of the replay;
// auto-save when the run ends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "graphics/memory_surface.h"
#include "scenario_pictures.h"
#include "support/golden/golden_picture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Both pictures load and hold the same pixels.
::testing::AssertionResult samePicture(const fs::path& a, const fs::path& b) {
    CSurface pa, pb;
    if (!loadPng(a, pa) || !loadPng(b, pb)) return ::testing::AssertionFailure() << "no picture";
    if (pa.GetWidth() != pb.GetWidth() || pa.GetHeight() != pb.GetHeight())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < pa.GetHeight(); ++y)
        if (std::memcmp(pa.GetLine(y), pb.GetLine(y), pa.GetPitch()) != 0)
            return ::testing::AssertionFailure() << "line " << y << " differs";
    return ::testing::AssertionSuccess();
}

// The second run of the game finds g.saved set in saveg.dat and loads the
// slot before anything else: it continues after the `save` with the scene
// rebuilt from the slot.
constexpr const char* kLoadOnSecondRun =
    "[if estimate=\"$g.saved == 1\"][load file=slot.dat][/if]\n"
    "[var name=g.saved data=1]\n";

TEST(SaveScenario, AGameLoadedByAFreshRunShowsTheSavedFrame) {
    LayerGame game;
    TempDir shots1, shots2;
    game.write("main.iet",
               std::string(kLoadOnSecondRun) +
                   // Layers: a moved, half transparent one and one whose tween ended.
                   "[lyc id=0 file=bg][lyc id=a file=red][lyc id=b file=blue]\n"
                   "[lyprop id=b left=30 top=15 alpha=128][flip]\n"
                   "[lytween id=a param=left from=0 to=40 msec=100 sync=1]\n"
                   // A layered message layer with text in two fonts.
                   "[chgmsg id=m layered=1]"
                   "[font left=2 top=38 width=76 height=20 size=12 rubysize=0 color=0xffff00]"
                   "■■[font color=0x00ffff]■■[/font]■\n"
                   "[flip][save file=slot.dat][var name=after data=1]\n[stop]\n");
    auto first = runWith(game, 30, "", "30", shots1.path());
    ASSERT_EQ(first.process.exitCode, 0) << first.process.output;
    ASSERT_EQ(first.var("after"), "1");
    ASSERT_TRUE(fs::exists(game.path() / "slot.dat"));

    auto second = runWith(game, 30, "", "30", shots2.path());
    ASSERT_EQ(second.process.exitCode, 0) << second.process.output;
    EXPECT_EQ(second.var("after"), "1");
    EXPECT_EQ(second.var("s.current_message_layer"), "m");
    EXPECT_TRUE(samePicture(framePicture(shots1.path(), 30), framePicture(shots2.path(), 30)));
    // The second run did not run the tween again: it went from the load
    // straight on after the save.
    EXPECT_EQ(count(second.log, "lytween"), 0);
}

// Auto-save mode 1 saves (with the backlog) when the run ends as closing the
// window would end it, here by the -frames limit; the exit status does not.
TEST(SaveScenario, AutoSaveWhenTheRunEndsButNotAtExit) {
    ScenarioGame game;
    game.write("main.iet", "[autosave allow=1][var name=g.x data=1]\n[stop]\n");
    ASSERT_EQ(game.run(5).process.exitCode, 0);
    EXPECT_TRUE(fs::exists(game.path() / "autosave.dat"));
    EXPECT_TRUE(fs::exists(game.path() / "saveg.dat"));
    fs::remove(game.path() / "autosave.dat");

    game.write("main.iet", "[autosave allow=1]\n[exit]\n");
    ASSERT_EQ(game.run(0).process.exitCode, 0);
    EXPECT_FALSE(fs::exists(game.path() / "autosave.dat"));

    // Mode 2 saves at every click wait, before the run ends.
    game.write("main.iet",
               "[autosave allow=2][var name=n data=1]@[var name=n data=2]@\n"
               "[if estimate=\"$n == 2\"][exit][/if]\n[stop]\n");
    ASSERT_EQ(game.run(4).process.exitCode, 0);
    ASSERT_TRUE(fs::exists(game.path() / "autosave.dat"));
    game.write("main.iet", "[load file=autosave.dat]\n[stop]\n");
    auto r = game.run(3);
    EXPECT_EQ(r.var("n"), "1");
}

// A page of links saved while the game stops at them, from the F5 key
// handler of the macro file, and loaded again. The loaded page's links jump
// to their labels in the file that showed them, not in the file the game
// was saved in; the click wait after the jump takes one click.
TEST(SaveScenario, LinksOfALoadedPageJumpToTheirOwnFile) {
    ScenarioGame game;
    game.write("macro.iet", std::string(ScenarioGame::kSetMacro) +
                                "*qs\n[save file=q.dat]\n[return]\n"
                                "*ql\n[load file=q.dat]\n[return]\n");
    // Line 1 of the main layer loads (y 20), line 2 is the choice (y 45);
    // the right-click menu shows one link at y 140.
    game.write("main.iet",
               "[setonpush key=116 handler=qs][setonpush key=120 handler=ql][rclick allow=1]\n"
               "[chgmsg id=msg]\n"
               "[font stack=0 left=0 top=0 width=320 height=100 size=20]\n"
               "[link label=ld]LLLL[/link][rt]\n"
               "[link label=b]BBBB[/link]\n"
               "[stop]\n"
               "*ld\n[load file=q.dat]\n[stop]\n"
               "*b\n[set name=b value=1]\n"
               "[print data=P][@]\n[set name=waits value=1]\n"
               "[print data=P][@]\n[set name=waits value=2]\n[stop]\n");
    game.write("rclick.iet",
               "[chgmsg id=menu]\n"
               "[font stack=0 left=0 top=120 width=320 height=100 size=20]\n"
               "[link label=back]MMMM[/link]\n[stop]\n"
               "*back\n[set name=menu value=1]\n"
               "*leave\n[rp]\n[/chgmsg]\n[return]\n");
    constexpr const char* kSave = "20 down 116\n22 up 116\n";
    constexpr const char* kLoadByKey = "40 down 120\n42 up 120\n";
    // The choice, then one click for the first click wait after it.
    constexpr const char* kChoose = "60 move 20 45\n62 click 20 45\n80 click 100 200\n";
    struct Case {
        const char* name;
        std::string input;
        int loads;
        bool menu;
    } cases[] = {
        {"no save or load", kChoose, 0, false},
        {"saved and loaded by keys", std::string(kSave) + kLoadByKey + kChoose, 1, false},
        {"loaded by the scenario's load tag",
         std::string(kSave) + "40 move 20 20\n42 click 20 20\n" + kChoose, 1, false},
        // Saved with the menu open: the loaded menu's link jumps into the
        // right-click file, whose return leads back to the choice.
        {"saved with the right-click menu open",
         std::string("10 rclick 200 200\n") + kSave + kLoadByKey +
             "50 move 20 140\n52 click 20 140\n" + kChoose,
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.forgetSaveData();
        auto r = runWith(game, 100, c.input, "", "");
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(count(r.log, "load file=\"q.dat\""), c.loads);
        EXPECT_EQ(r.has("menu"), c.menu);
        EXPECT_EQ(r.var("b"), "1");
        EXPECT_EQ(r.var("waits"), "1");
    }
}

}  // namespace
}  // namespace vantrel
