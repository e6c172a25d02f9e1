// The layer tags in this process: their effect on the layer tree, their
// layer records and messages, and layer events reaching the scenario through
// the engine's gate.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "input/input.h"
#include "support/fake_input_source.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

// Labels whose blocks stop, so that the position tells which handler ran:
// *top is block 1, *bottom block 3; after their stops the position is 2 or 4.
const char* const kScenario = "[stop]\n*top\n[stop]\n[stop]\n*bottom\n[stop]\n";

class LayerTags : public ::testing::Test {
  protected:
    void SetUp() override {
        m_game.setDebugLevel(3);
        mouse = new test::FakeInputSource;
        mouse->x = mouse->y = 300;
        CInput::instance().setSource(std::unique_ptr<IInputSource>(mouse));
        m_game.write("main.iet", kScenario);
        engine = std::make_unique<CVantrel>();
        engine->setClock(&clock);
        ASSERT_FALSE(engine->initialise());
        CLogSink::instance().setCapture(true);
        frame();  // into the first stop
    }
    void TearDown() override {
        CLogSink::instance().setCapture(false);
        engine.reset();
        EXPECT_FALSE(GetLayerInput());
        CInput::destroy();
    }
    // One frame as the main window runs it: input first, then the engine.
    void frame() {
        clock.advance();
        CInput::instance().update(clock.milliseconds());
        engine->update(clock.milliseconds());
    }
    // A frame with the left button going down at (x, y), and one letting it go.
    void click(int x, int y) {
        mouse->x = x;
        mouse->y = y;
        mouse->held[1] = true;
        frame();
        mouse->held[1] = false;
        frame();
    }
    // A frame in which the key goes down, and one letting it go.
    void press(int key) {
        mouse->held[key] = true;
        frame();
        mouse->held[key] = false;
        frame();
    }
    void tag(const std::string& name, CScriptBlock::ParamMap params, bool replay = false) {
        engine->dispatch(CScriptBlock(name, params, 7), replay);
    }
    // A 20 x 20 opaque layer at (left, top), staged under `id`.
    VantrelLayerPtr addLayer(const std::string& id, int left, int top) {
        auto image = std::make_shared<CSurface>();
        image->Init(20, 20, ISurface::PIXEL_32, 0);
        image->Fill(0xFF336699);
        auto layer = std::make_shared<CLayer>(nullptr);
        layer->SetImage(image);
        layer->SetLeft(left);
        layer->SetTop(top);
        auto node = std::make_shared<CVantrelLayer>(layer, nullptr);
        engine->rootLayer()->Set(id, node);
        return node;
    }
    std::vector<std::string> recordNames(const std::string& id) {
        std::vector<std::string> names;
        for (const CScriptBlock& b : engine->saveData().layerBlocks(id))
            names.emplace_back(b.name());
        return names;
    }

    CVirtualClock clock;
    test::FakeInputSource* mouse = nullptr;
    std::unique_ptr<CVantrel> engine;

  private:
    test::GameFolder m_game;
};

TEST_F(LayerTags, LypropStagesRecordsAndReportsMissingLayers) {
    addLayer("bg", 0, 0);
    tag("flip", {});
    tag("lyprop", {{"id", "bg"}, {"left", "10"}, {"draggable", "1"}, {"clickablethreshold", "5"}});
    VantrelLayerPtr bg = engine->rootLayer()->GetLayer("bg");
    EXPECT_EQ(bg->GetLeft(), 0);      // staged
    EXPECT_TRUE(bg->GetDraggable());  // at once, both pages
    EXPECT_EQ(bg->GetBackLayer()->GetClickableThreshold(), 5);
    tag("lyprop", {{"id", "bg"}, {"top", "4"}, {"left", "12"}});
    tag("flip", {});
    EXPECT_EQ(bg->GetLeft(), 12);
    EXPECT_EQ(bg->GetTop(), 4);
    ASSERT_EQ(recordNames("bg"), std::vector<std::string>{"lyprop"});
    EXPECT_EQ(engine->saveData().layerBlocks("bg")[0].get("left"), "12");

    tag("lyprop", {{"id", "!"}, {"alpha", "100"}});  // the root itself
    tag("flip", {});
    EXPECT_EQ(engine->rootLayer()->GetAlpha(), 100);
    EXPECT_EQ(recordNames("!"), std::vector<std::string>{"lyprop"});

    tag("lyprop", {{"id", "bg"}, {"left", "99"}}, true);  // replay records nothing
    EXPECT_EQ(engine->saveData().layerBlocks("bg")[0].get("left"), "12");

    CLogSink::instance().takeCaptured();
    tag("lyprop", {{"id", "nothing"}, {"left", "1"}});
    tag("lydrag", {{"id", "nothing"}});
    tag("lyedit", {{"id", "nothing"}, {"mode", "negative"}});
    const std::string log = CLogSink::instance().takeCaptured();
    for (const char* name : {"lyprop", "lydrag", "lyedit"}) {
        EXPECT_NE(log.find("main.iet(7): [" + std::string(name) +
                           " id=\"nothing\"] 指定されたレイヤーが見つかりません。"),
                  std::string::npos)
            << log;
    }
    EXPECT_TRUE(engine->saveData().layerBlocks("nothing").empty());
}

TEST_F(LayerTags, LydelRemovesTheSubtreeAndItsRecordsAtTheNextFlip) {
    addLayer("a.b", 0, 0);
    addLayer("a.c", 0, 0);
    addLayer("ab", 0, 0);
    tag("flip", {});
    for (const char* id : {"a", "a.b", "a.c", "ab"}) tag("lyprop", {{"id", id}, {"top", "1"}});
    tag("animedel", {{"id", "a"}});
    EXPECT_FALSE(engine->rootLayer()->Get("a"));
    EXPECT_EQ(engine->rootLayer()->GetForeChildren().count("a"), 1u);  // still shown
    tag("flip", {});
    EXPECT_EQ(engine->rootLayer()->GetForeChildren().count("a"), 0u);
    for (const char* id : {"a", "a.b", "a.c"}) EXPECT_TRUE(recordNames(id).empty()) << id;
    EXPECT_EQ(recordNames("ab"), std::vector<std::string>{"lyprop"});

    CLogSink::instance().takeCaptured();
    tag("lydel", {});  // no id: nothing is removed
    EXPECT_NE(CLogSink::instance().takeCaptured().find("idパラメータが必要です。"),
              std::string::npos);
    EXPECT_EQ(recordNames("ab"), std::vector<std::string>{"lyprop"});
}

TEST_F(LayerTags, LyeditNegativeTwiceRestoresThePicture) {
    VantrelLayerPtr node = addLayer("x", 0, 0);
    const SurfacePtr image = node->GetImage();
    reinterpret_cast<uint32_t*>(image->GetLine(3))[4] = 0x80102030;
    tag("lyedit", {{"id", "x"}, {"mode", "negative"}});
    EXPECT_EQ(image->GetPixel(CPoint(4, 3)), 0x80EFDFCFu);
    EXPECT_EQ(image->GetPixel(CPoint(0, 0)), 0xFFCC9966u);
    tag("lyedit", {{"id", "x"}, {"mode", "negative"}});
    EXPECT_EQ(image->GetPixel(CPoint(4, 3)), 0x80102030u);
    EXPECT_EQ(recordNames("x"), (std::vector<std::string>{"lyedit", "lyedit"}));

    // A node without an image.
    engine->rootLayer()->Set("empty", std::make_shared<CVantrelLayer>());
    CLogSink::instance().takeCaptured();
    tag("lyedit", {{"id", "empty"}, {"mode", "negative"}});
    EXPECT_NE(CLogSink::instance().takeCaptured().find(
                  "[lyedit id=\"empty\"] このレイヤーにはサーフェイスがありません。"),
              std::string::npos);
}

TEST_F(LayerTags, TopmostNonPenetratingClickTakesTheClick) {
    addLayer("1", 0, 0);
    addLayer("2", 10, 10);  // drawn over "1"
    tag("flip", {});
    tag("lyevent", {{"id", "1"}, {"type", "click"}, {"mode", "init"}, {"label", "bottom"}});
    tag("lyevent", {{"id", "2"}, {"type", "click"}, {"mode", "init"}, {"label", "top"}});
    EXPECT_EQ(recordNames("2"), std::vector<std::string>{"lyevent"});
    click(15, 15);                         // on both
    EXPECT_EQ(engine->caret().index, 2u);  // after *top
    frame();
    click(5, 5);  // only on "1", in a later frame
    EXPECT_EQ(engine->caret().index, 4u);

    // The upper one penetrates: both fire, the upper one first.
    tag("lyevent", {{"id", "2"},
                    {"type", "click"},
                    {"mode", "init"},
                    {"label", "top"},
                    {"call", "1"},
                    {"penetration", "1"}});
    tag("lyevent",
        {{"id", "1"}, {"type", "click"}, {"mode", "init"}, {"label", "bottom"}, {"call", "1"}});
    click(15, 15);
    EXPECT_EQ(engine->callStack().size(), 2u);
    EXPECT_EQ(engine->callStack().back().index, 1u);  // where the upper handler went
    EXPECT_EQ(engine->caret().index, 4u);
}

TEST_F(LayerTags, DisabledHandlersStayAndHiddenStatusHoldsEventsBack) {
    addLayer("b", 0, 0);
    tag("flip", {});
    tag("setonclick", {{"id", "b"}, {"label", "top"}});
    ASSERT_EQ(engine->saveData().layerBlocks("b").size(), 1u);
    EXPECT_EQ(engine->saveData().layerBlocks("b")[0].get("file"), "main.iet");
    tag("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "disable"}});
    click(5, 5);
    EXPECT_EQ(engine->caret().index, 1u);  // nothing fired
    tag("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "enable"}});
    click(5, 5);
    EXPECT_EQ(engine->caret().index, 2u);

    tag("delonclick", {{"id", "b"}});
    click(5, 5);
    EXPECT_EQ(engine->caret().index, 2u);
    EXPECT_EQ(recordNames("b"),
              (std::vector<std::string>{"setonclick", "lyevent", "lyevent", "delonclick"}));

    // A rollout handler fires through deferred firing: held while the status
    // takes no records, fired when it is restored.
    tag("setonrollout", {{"id", "b"}, {"label", "bottom"}});
    engine->setStatus(CVantrel::kHidden);
    mouse->x = 100;
    frame();
    EXPECT_EQ(engine->caret().index, 2u);
    engine->restoreStatus();
    EXPECT_EQ(engine->caret().index, 3u);
}

TEST_F(LayerTags, HiddenMessageLayersTakeNoLayerEvents) {
    addLayer("b", 0, 0);
    tag("flip", {});
    tag("setonclick", {{"id", "b"}, {"label", "top"}});
    tag("hide", {{"allow", "1"}});
    press(32);  // Space hides
    ASSERT_EQ(engine->status(), CVantrel::kHidden);
    EXPECT_TRUE(engine->rootLayer()->IsHidden());
    click(5, 5);  // the click that brings the window back presses nothing
    EXPECT_EQ(engine->status(), CVantrel::kStop);
    EXPECT_FALSE(engine->rootLayer()->IsHidden());
    EXPECT_EQ(engine->caret().index, 1u);
    click(5, 5);
    EXPECT_EQ(engine->caret().index, 2u);
}

}  // namespace
}  // namespace vantrel
