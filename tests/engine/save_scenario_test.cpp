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

}  // namespace
}  // namespace vantrel
