// What authors use while writing a game: -warp starts a run at a label of
// another scenario instead of the boot scenario's first block; F5 reads
// edited scenarios again while the game runs.
#include <gtest/gtest.h>

#include "scenario_game.h"

namespace vantrel {
namespace {

TEST(Warp, StartsAtTheLabelOrElseAtTheBootScenario) {
    test::ScenarioGame game;
    game.write("main.iet", "[set name=g.boot value=1]\n[stop]\n");
    game.write("scene.iet",
               "[set name=g.first value=1]\n*middle\n[set name=g.middle value=1]\n[stop]\n");

    auto r = game.run(5, {"-warp", "scene.iet:middle"});
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("g.middle"), "1");
    EXPECT_FALSE(r.has("g.first"));
    EXPECT_FALSE(r.has("g.boot"));

    game.forgetSaveData();
    r = game.run(5, {"-warp", "scene.iet:nowhere"});
    EXPECT_EQ(r.var("g.boot"), "1");
    EXPECT_FALSE(r.has("g.middle"));
    EXPECT_NE(r.process.output.find("-warp の行き先が見つかりません"), std::string::npos)
        << r.process.output;
}

// The scenario edits itself (a copy over main.iet) while it waits; F5 reads
// it again, and the wait goes on into the edited text.
TEST(HotReload, F5ReadsTheEditedScenarioWhileTheGameWaits) {
    test::ScenarioGame game;
    const std::string head = "[file command=copy src=edited.iet dst=main.iet]\n[wait time=500]\n";
    game.write("main.iet", head + "[stop]\n");
    game.write("edited.iet", head + "[set name=g.reloaded value=1]\n[stop]\n");
    game.write("f5.txt", "10 down 116\n11 up 116\n");

    auto r = game.run(60, {"-input", (game.path() / "f5.txt").string()});
    EXPECT_EQ(r.var("g.reloaded"), "1") << r.process.output;
    EXPECT_NE(r.process.output.find("デバッグ: 読み込み済みのスクリプトを全て破棄し、"),
              std::string::npos);

    // Without F5 the scenario read at the start goes on.
    game.write("main.iet", head + "[stop]\n");
    game.forgetSaveData();
    r = game.run(60);
    EXPECT_FALSE(r.has("g.reloaded"));
}

}  // namespace
}  // namespace vantrel
