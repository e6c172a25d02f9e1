// The keyconfig and mouse tags on an engine object in this process, with the
// input object reading a fake source.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "input/input.h"
#include "support/fake_input_source.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

// Runs the engine in this process on a virtual clock; CInput reads a fake source that the tests
// drive directly, and the log is captured.
class InputTags : public ::testing::Test {
  protected:
    void SetUp() override {
        m_game.setDebugLevel(1);
        // Ownership passes to CInput below; the raw pointer stays valid for writing keys and
        // coordinates until `CInput::destroy()` in TearDown.
        source = new test::FakeInputSource;
        CInput::instance().setSource(std::unique_ptr<IInputSource>(source));
        CLogSink::instance().setCapture(true);
    }
    void TearDown() override {
        CLogSink::instance().setCapture(false);
        // The engine is released before the input singleton, whose destruction also frees the fake
        // source.
        engine.reset();
        CInput::destroy();
    }
    // Writes the scenario, then creates and initialises an engine on it; the clock is set before
    // `initialise()`, which returns false on success.
    void start(const std::string& scenario) {
        m_game.write("main.iet", scenario);
        engine = std::make_unique<CVantrel>();
        engine->setClock(&clock);
        ASSERT_FALSE(engine->initialise());
    }
    // One frame as the main window runs it: input first, then the engine.
    void frame() {
        clock.advance();
        CInput::instance().update(clock.milliseconds());
        engine->update(clock.milliseconds());
    }

    CVirtualClock clock;
    std::unique_ptr<CVantrel> engine;
    test::FakeInputSource* source = nullptr;

  private:
    test::GameFolder m_game;
};

TEST_F(InputTags, KeyConfigRebindsOrClearsARoleAndNeedsARole) {
    start(
        "[automode allow=1]\n"
        "[keyconfig role=12 keys=66,137,,1]\n"
        "[keyconfig role=9]\n"
        "[keyconfig keys=13]\n"
        "[stop]\n");
    // One frame runs the whole scenario up to its `[stop]`.
    frame();
    ASSERT_EQ(engine->status(), CVantrel::kStop);
    auto& config = engine->keyConfig();
    EXPECT_EQ(config.keys().at(CVantrel::kRoleCommandSkipOn), (std::set<int>{1, 66}));
    EXPECT_TRUE(config.wheelDownBound(CVantrel::kRoleCommandSkipOn));
    EXPECT_TRUE(config.keys().at(CVantrel::kRoleAutoModeOn).empty());
    const std::string log = CLogSink::instance().takeCaptured();
    EXPECT_NE(log.find("[keyconfig keys=\"13\"] roleパラメータが必要です。"), std::string::npos)
        << log;
    EXPECT_EQ(config.keys().at(CVantrel::kRoleAdvance), (std::set<int>{1, 13})) << "unchanged";

    // A no longer switches auto mode on; B now switches command skip on.
    source->held.set('A');
    frame();
    EXPECT_FALSE(engine->autoMode());
    // Releasing every key first makes B a fresh press in the next frame.
    source->held.reset();
    frame();
    source->held.set('B');
    frame();
    EXPECT_TRUE(engine->commandSkip());

    // Bindings outlive initialisation.
    ASSERT_FALSE(engine->initialise());
    EXPECT_TRUE(engine->keyConfig().keys().at(CVantrel::kRoleAutoModeOn).empty());
}

TEST_F(InputTags, MouseMovesTheCursorOnlyWithBothCoordinates) {
    CInput::instance().setMapping(0.5f, 4.0f, 0.0f);
    // The first tag gives only `left`, so it does not move the cursor; the second does.
    start("[mouse left=10]\n[mouse left=30 top=20]\n[stop]\n");
    frame();
    EXPECT_EQ(source->x, 64);  // 30 / 0.5 + 4
    // y maps as 20 / 0.5 + 0 = 40.
    EXPECT_EQ(source->y, 40);
    frame();
    // In the next frame, input reads the moved source back through the mapping as 30, 20.
    EXPECT_EQ(CInput::instance().mouseX(), 30);
    EXPECT_EQ(CInput::instance().mouseY(), 20);
}

}  // namespace
}  // namespace vantrel
