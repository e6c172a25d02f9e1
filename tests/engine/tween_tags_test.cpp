// The tween tags in this process, on a frame clock the test sets: layer
// properties driven over time, the records that rebuild them after loading,
// the scenario's wait for a `sync` tween, and tween sequences.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween_registry.h"
#include "input/input.h"
#include "support/fake_input_source.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

// Stops at blocks 0, 1, 2 (*done) and 3: after the first frame the position
// is 1; a scenario that goes on from there stops with the position at 2, a
// jump to *done stops with it at 3.
const char* const kScenario = "[stop]\n[stop]\n*done\n[stop]\n[stop]\n";

// Frame time of the first frame after the tags of a test.
constexpr uint32_t kT = 2000000;

class TweenTags : public ::testing::Test {
  protected:
    void SetUp() override {
        m_game.setDebugLevel(3);
        CInput::instance().setSource(std::make_unique<test::FakeInputSource>());
        m_game.write("main.iet", kScenario);
        engine = std::make_unique<CVantrel>();
        engine->setClock(&m_clock);
        ASSERT_FALSE(engine->initialise());
        CLogSink::instance().setCapture(true);
        frameAt(kT - 1000);  // into the first stop
        ASSERT_EQ(engine->status(), CVantrel::kStop);
    }
    void TearDown() override {
        CLogSink::instance().setCapture(false);
        engine.reset();
        CInput::destroy();
    }
    // One frame at time t as the main window runs it: tweens, input, engine.
    void frameAt(uint32_t t) {
        UpdateTweens(t);
        CInput::instance().update(t);
        engine->update(t);
    }
    void tag(const std::string& name, CScriptBlock::ParamMap params, bool replay = false) {
        engine->dispatch(CScriptBlock(name, params, 7), replay);
    }
    // A 20 x 20 layer at (7, 9), shown (committed).
    VantrelLayerPtr addLayer(const std::string& id) {
        auto image = std::make_shared<CSurface>();
        image->Init(20, 20, ISurface::PIXEL_32, 0);
        auto layer = std::make_shared<CLayer>(nullptr);
        layer->SetImage(image);
        layer->SetLeft(7);
        layer->SetTop(9);
        engine->rootLayer()->Set(id, std::make_shared<CVantrelLayer>(layer, nullptr));
        engine->rootLayer()->Commit();
        return engine->rootLayer()->GetLayer(id);
    }
    const CSaveData::BlockList& records(const std::string& id) {
        return engine->saveData().layerBlocks(id);
    }
    // The handle of the one tween attached to `node`.
    static int tweenOf(const VantrelLayerPtr& node) {
        return node->GetTweens().size() == 1 ? *node->GetTweens().begin() : 0;
    }

    std::unique_ptr<CVantrel> engine;

  private:
    CVirtualClock m_clock;
    test::GameFolder m_game;
};

TEST_F(TweenTags, LinearTweenMovesBothPagesAndEndsInItsLastFrame) {
    VantrelLayerPtr a = addLayer("a");
    tag("lyprop", {{"id", "a"}, {"top", "3"}});  // a staged back page
    tag("lytween",
        {{"id", "a"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"msec", "1000"}});
    EXPECT_EQ(a->GetLeft(), 0) << "set to from at once";
    const int handle = tweenOf(a);
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(a->IsAnimating());

    frameAt(kT);  // the tween starts in its first update
    frameAt(kT + 250);
    EXPECT_EQ(a->GetLeft(), 25);
    frameAt(kT + 999);
    EXPECT_EQ(a->GetLeft(), 99);
    EXPECT_TRUE(IsTweenRunning(handle));
    frameAt(kT + 1000);
    EXPECT_EQ(a->GetLeft(), 100);
    EXPECT_FALSE(IsTweenRunning(handle)) << "removed in the frame it ends";
    EXPECT_FALSE(a->IsAnimating());
    tag("flip", {});
    EXPECT_EQ(a->GetLeft(), 100) << "the staged page moved as well";
    EXPECT_EQ(a->GetTop(), 3);

    // A tween that ends is recorded as the property value it ends at, merged
    // into the layer's property record.
    ASSERT_EQ(records("a").size(), 1u);
    EXPECT_EQ(records("a")[0].name(), "lyprop");
    EXPECT_EQ(records("a")[0].get("left"), "100");
    EXPECT_EQ(records("a")[0].get("top"), "3");
}

TEST_F(TweenTags, DelayHoldsFromThenMoves) {
    VantrelLayerPtr a = addLayer("a");
    tag("lytween", {{"id", "a"},
                    {"param", "alpha"},
                    {"from", "10"},
                    {"to", "110"},
                    {"msec", "100"},
                    {"delay", "500"}});
    for (uint32_t t : {0u, 200u, 500u}) {
        frameAt(kT + t);
        EXPECT_EQ(a->GetAlpha(), 10) << t;
    }
    frameAt(kT + 550);
    EXPECT_EQ(a->GetAlpha(), 60);
    frameAt(kT + 600);
    EXPECT_EQ(a->GetAlpha(), 110);
}

TEST_F(TweenTags, YoyoOneReturnsToFromAndLytweendelInTheFirstLegLeavesFrom) {
    VantrelLayerPtr a = addLayer("a");
    tag("lytween", {{"id", "a"},
                    {"param", "left"},
                    {"from", "0"},
                    {"to", "100"},
                    {"msec", "1000"},
                    {"yoyo", "1"}});
    const int handle = tweenOf(a);
    const std::pair<uint32_t, int> steps[] = {{0, 0},     {500, 50}, {1000, 100},
                                              {1500, 50}, {1999, 0}, {2000, 0}};
    for (auto [t, left] : steps) {
        frameAt(kT + t);
        EXPECT_EQ(a->GetLeft(), left) << t;
    }
    EXPECT_FALSE(IsTweenRunning(handle));
    ASSERT_EQ(records("a").size(), 1u);
    EXPECT_EQ(records("a")[0].get("left"), "0") << "an odd yoyo count ends at from";

    VantrelLayerPtr b = addLayer("b");
    tag("lytween", {{"id", "b"},
                    {"param", "top"},
                    {"from", "0"},
                    {"to", "100"},
                    {"msec", "1000"},
                    {"yoyo", "1"}});
    frameAt(kT + 3000);
    frameAt(kT + 3300);
    EXPECT_EQ(b->GetTop(), 30);
    tag("lytweendel", {{"id", "b"}});
    EXPECT_EQ(b->GetTop(), 0);
    EXPECT_TRUE(b->GetTweens().empty());
    frameAt(kT + 3400);
    EXPECT_EQ(b->GetTop(), 0);
    ASSERT_EQ(records("b").size(), 1u);
    EXPECT_EQ(records("b")[0].get("top"), "0");
}

// An endless tween keeps its block in the records, so that loading starts
// it again. Ending it with lytweendel records the value it was left at in
// its place (else a loaded game would show the layer as before the tween).
TEST_F(TweenTags, EndlessTweenKeepsItsRecordUntilLytweendel) {
    VantrelLayerPtr a = addLayer("a");
    const CScriptBlock::ParamMap tween = {{"id", "a"},   {"param", "left"}, {"from", "0"},
                                          {"to", "100"}, {"msec", "100"},   {"loop", "-1"}};
    tag("lytween", tween);
    const int handle = tweenOf(a);
    for (uint32_t t = 0; t <= 10050; t += 50) frameAt(kT + t);
    EXPECT_EQ(a->GetLeft(), 50);
    EXPECT_TRUE(IsTweenRunning(handle));
    ASSERT_EQ(records("a").size(), 1u);
    EXPECT_EQ(records("a")[0], CScriptBlock("lytween", tween, 7));

    tag("lytweendel", {{"id", "a"}});
    EXPECT_EQ(a->GetLeft(), 100);
    ASSERT_EQ(records("a").size(), 1u);
    EXPECT_EQ(records("a")[0].name(), "lyprop");
    EXPECT_EQ(records("a")[0].get("left"), "100");

    // Replaying the record restarts the tween without recording again; an
    // endless yoyo is recorded as a block as well.
    tag("lytween", tween, true);
    EXPECT_NE(tweenOf(a), 0);
    EXPECT_EQ(records("a").size(), 1u);
    tag("lytween", {{"id", "a"}, {"param", "top"}, {"to", "5"}, {"msec", "100"}, {"yoyo", "-1"}});
    EXPECT_EQ(records("a").back().name(), "lytween");
}

TEST_F(TweenTags, SyncHoldsTheScenarioUntilTheTweenEnds) {
    VantrelLayerPtr a = addLayer("a");
    tag("lytween", {{"id", "a"},
                    {"param", "left"},
                    {"from", "0"},
                    {"to", "10"},
                    {"msec", "500"},
                    {"sync", "1"}});
    EXPECT_EQ(engine->status(), CVantrel::kWait);
    for (uint32_t t : {0u, 250u, 499u}) {
        frameAt(kT + t);
        EXPECT_EQ(engine->status(), CVantrel::kWait) << t;
        EXPECT_EQ(engine->caret().index, 1u);
    }
    frameAt(kT + 500);
    EXPECT_EQ(a->GetLeft(), 10);
    EXPECT_EQ(engine->caret().index, 2u) << "the scenario went on in the frame the tween ended";
    EXPECT_EQ(engine->status(), CVantrel::kStop);

    // A layer deleted while its sync tween runs stops the tween; the wait
    // ends with it instead of holding the scenario for ever.
    tag("lytween", {{"id", "a"},
                    {"param", "top"},
                    {"from", "0"},
                    {"to", "10"},
                    {"msec", "500"},
                    {"sync", "1"}});
    frameAt(kT + 1000);
    tag("lydel", {{"id", "a"}});
    tag("flip", {});
    a.reset();
    frameAt(kT + 1100);
    frameAt(kT + 1200);
    EXPECT_EQ(engine->caret().index, 3u);

    // Replaying never waits.
    VantrelLayerPtr b = addLayer("b");
    tag("lytween",
        {{"id", "b"},
         {"param", "top"},
         {"from", "0"},
         {"to", "10"},
         {"msec", "500"},
         {"sync", "1"}},
        true);
    EXPECT_EQ(engine->status(), CVantrel::kStop);
}

TEST_F(TweenTags, DeleteRemovesTheLayerWhenTheTweenEnds) {
    VantrelLayerPtr a = addLayer("a");
    addLayer("a.child");
    tag("lytween", {{"id", "a"},
                    {"param", "alpha"},
                    {"from", "255"},
                    {"to", "0"},
                    {"msec", "100"},
                    {"delete", "1"}});
    ASSERT_EQ(records("a").size(), 1u);
    EXPECT_EQ(records("a")[0].name(), "lytween") << "recorded as the tween itself";
    frameAt(kT);
    frameAt(kT + 50);
    EXPECT_TRUE(engine->rootLayer()->GetLayer("a"));
    frameAt(kT + 100);
    EXPECT_FALSE(engine->rootLayer()->GetLayer("a")) << "deleted as lydel does";
    EXPECT_TRUE(engine->rootLayer()->GetForeChildren().count("a")) << "shown until the flip";
    EXPECT_TRUE(records("a").empty());
    tag("flip", {});
    EXPECT_FALSE(engine->rootLayer()->GetForeChildren().count("a"));
}

TEST_F(TweenTags, CompletionJumpFiresAsAPenetratingClick) {
    VantrelLayerPtr a = addLayer("a");
    VantrelLayerPtr b = addLayer("b");
    // Two tweens ending in one frame: a penetrating click is never dropped,
    // so both fire: the first jumps, the second calls from there.
    tag("lytween",
        {{"id", "a"}, {"param", "left"}, {"to", "5"}, {"msec", "100"}, {"label", "done"}});
    tag("lytween", {{"id", "b"},
                    {"param", "left"},
                    {"to", "5"},
                    {"msec", "100"},
                    {"label", "done"},
                    {"call", "1"}});
    frameAt(kT);
    EXPECT_EQ(engine->caret().index, 1u);
    frameAt(kT + 100);
    EXPECT_EQ(engine->caret().index, 3u) << "went to *done and stopped there";
    ASSERT_EQ(engine->callStack().size(), 1u);
    EXPECT_EQ(engine->callStack().back().index, 2u);
}

TEST_F(TweenTags, TweensetRunsItsTweensOneAfterAnother) {
    VantrelLayerPtr a = addLayer("a");
    VantrelLayerPtr b = addLayer("b");
    tag("tweenset", {});
    tag("lytween", {{"id", "a"},
                    {"param", "left"},
                    {"from", "0"},
                    {"to", "100"},
                    {"msec", "500"},
                    {"sync", "1"}});
    tag("lytween", {{"id", "b"}, {"param", "top"}, {"from", "0"}, {"to", "50"}, {"msec", "500"}});
    EXPECT_EQ(engine->status(), CVantrel::kStop) << "no wait inside the sequence";
    EXPECT_EQ(a->GetLeft(), 7) << "inside a sequence nothing is set before it runs";
    EXPECT_TRUE(a->GetTweens().empty());
    tag("/tweenset", {});
    const int handle = tweenOf(a);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(tweenOf(b), handle) << "the sequence is attached to every layer in it";
    EXPECT_EQ(engine->status(), CVantrel::kWait) << "the sync tween holds from /tweenset on";

    frameAt(kT);
    EXPECT_EQ(a->GetLeft(), 0);
    EXPECT_EQ(b->GetTop(), 9);
    frameAt(kT + 250);
    EXPECT_EQ(a->GetLeft(), 50);
    EXPECT_EQ(engine->caret().index, 1u);
    frameAt(kT + 500);
    EXPECT_EQ(a->GetLeft(), 100);
    EXPECT_EQ(b->GetTop(), 0) << "the second starts from its own from";
    EXPECT_EQ(engine->caret().index, 2u) << "the wait ended with the sync tween";
    frameAt(kT + 750);
    EXPECT_EQ(b->GetTop(), 25);
    EXPECT_TRUE(IsTweenRunning(handle));
    frameAt(kT + 1000);
    EXPECT_EQ(b->GetTop(), 50);
    EXPECT_FALSE(IsTweenRunning(handle)) << "two 500 ms tweens take 1000 ms";
    EXPECT_EQ(records("a")[0].get("left"), "100");
    EXPECT_EQ(records("b")[0].get("top"), "50");

    // A sequence left open is dropped when the engine is initialised again.
    tag("tweenset", {});
    tag("lytween", {{"id", "a"}, {"param", "left"}, {"to", "5"}, {"msec", "100"}});
    ASSERT_FALSE(engine->initialise());
    const size_t before = CTweenRegistry::instance().GetCount();
    tag("/tweenset", {});
    EXPECT_EQ(CTweenRegistry::instance().GetCount(), before);
}

TEST_F(TweenTags, TargetsParamsAndMessages) {
    VantrelLayerPtr a = addLayer("a");
    // Scales are percentages, recorded as given.
    tag("lytween",
        {{"id", "a"}, {"param", "xscale"}, {"from", "50"}, {"to", "150"}, {"msec", "100"}});
    EXPECT_EQ(a->GetXScale(), 0x8000);
    frameAt(kT);
    frameAt(kT + 100);
    EXPECT_EQ(a->GetXScale(), 0x18000);
    EXPECT_EQ(records("a")[0].get("xscale"), "150");

    // The easing curve comes from "ease".
    tag("lytween", {{"id", "a"},
                    {"param", "top"},
                    {"from", "0"},
                    {"to", "100"},
                    {"msec", "100"},
                    {"ease", "easein_quad"}});
    EXPECT_EQ(a->GetTweens().size(), 1u) << "the ended tween's handle was dropped";
    frameAt(kT + 200);
    frameAt(kT + 250);
    EXPECT_EQ(a->GetTop(), 25);

    // "!" is the root.
    tag("lytween",
        {{"id", "!"}, {"param", "rotate"}, {"from", "0"}, {"to", "90"}, {"msec", "100"}});
    EXPECT_FALSE(engine->rootLayer()->GetTweens().empty());
    frameAt(kT + 300);
    frameAt(kT + 400);
    EXPECT_EQ(engine->rootLayer()->GetRotate(), 90);
    EXPECT_EQ(records("!")[0].get("rotate"), "90");

    // An unknown param makes no tween and no record; a missing layer is
    // reported.
    const size_t before = CTweenRegistry::instance().GetCount();
    tag("lytween", {{"id", "a"}, {"param", "width"}, {"to", "5"}, {"msec", "100"}});
    EXPECT_EQ(CTweenRegistry::instance().GetCount(), before);
    EXPECT_FALSE(records("a")[0].has("width"));
    CLogSink::instance().takeCaptured();
    tag("lytween", {{"id", "nothing"}, {"param", "left"}, {"to", "5"}});
    EXPECT_NE(CLogSink::instance().takeCaptured().find(
                  "main.iet(7): [lytween id=\"nothing\"] 指定されたレイヤーが見つかりません。"),
              std::string::npos);
}

}  // namespace
}  // namespace vantrel
