// -warp starts a run at a label of another scenario instead of the boot
// scenario's first block.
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

}  // namespace
}  // namespace vantrel
