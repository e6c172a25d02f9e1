// The engine object in this process: handler records and the statuses that
// hold them back.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "engine/vantrel.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

class ManualClock : public IClock {
  public:
    uint32_t now = 5000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t) override {}
};

class EngineObject : public ::testing::Test {
  protected:
    void SetUp() override {}
    void TearDown() override {}
    // Starts an engine on `scenario` as main.iet.
    void start(const std::string& scenario) {
        m_game.write("main.iet", scenario);
        engine = std::make_unique<CVantrel>();
        engine->setClock(&clock);
        ASSERT_FALSE(engine->initialise());
    }
    void frame() {
        clock.now += 17;
        engine->update(clock.now);
    }

    ManualClock clock;
    std::unique_ptr<CVantrel> engine;

  private:
    test::GameFolder m_game;
};

TEST_F(EngineObject, RecordsFiredWhileHiddenWaitForTheStatusToBeRestored) {
    start("[exec command=hide]\n[stop]\n*target\n[exit]\n");
    frame();
    EXPECT_EQ(engine->status(), CVantrel::kWait);
    frame();  // the hide request is taken up
    ASSERT_EQ(engine->status(), CVantrel::kHidden);

    CScriptBlock record("setonclick");
    record.set("label", "target");
    engine->fireHandlerRecordWhenPossible(record);
    EXPECT_EQ(engine->caret().index, 1u) << "held back while hidden";

    engine->restoreStatus();
    EXPECT_EQ(engine->status(), CVantrel::kRunning);
    EXPECT_EQ(engine->caret().index, 2u);  // the block after the label
    frame();
    EXPECT_EQ(engine->status(), CVantrel::kExit);
}

TEST_F(EngineObject, HandlerOnlyRecordRunsItsTagAndReturns) {
    start("[stop]\n");
    frame();
    ASSERT_EQ(engine->status(), CVantrel::kStop);

    CScriptBlock record("setonhidein");
    record.set("handler", "exec");
    record.set("command", "automode");
    ASSERT_TRUE(engine->fireHandlerRecord(record));
    EXPECT_EQ(engine->status(), CVantrel::kRunning);
    EXPECT_EQ(engine->callStack().size(), 1u);

    frame();
    EXPECT_TRUE(engine->autoMode());
    EXPECT_EQ(engine->status(), CVantrel::kStop) << "back in the stop it interrupted";
    EXPECT_TRUE(engine->callStack().empty());
    EXPECT_TRUE(engine->variables().localFrames().empty());

    // An empty record is no handler.
    EXPECT_FALSE(engine->fireHandlerRecord(CScriptBlock()));
    // A record whose label does not exist does not fire.
    CScriptBlock missing("setonclick");
    missing.set("label", "nowhere");
    EXPECT_FALSE(engine->fireHandlerRecord(missing));
    EXPECT_EQ(engine->status(), CVantrel::kStop);
}

// Waits for a sound, video or message-layer tweens that do not exist end at
// the next frame; a click wait with a time ends when the time has passed.
TEST_F(EngineObject, WaitConditionsWithoutTheirObjectEndAtTheNextFrame) {
    start(
        "[wait se=1]\n[wait video=movie]\n[wait scenario=1]\n[wait scenario=2]\n"
        "[wait input=1 time=50]\n[stop]\n");
    for (unsigned next = 1; next <= 4; ++next) {
        frame();
        EXPECT_EQ(engine->status(), CVantrel::kWait);
        EXPECT_EQ(engine->caret().index, next);
    }
    frame();
    EXPECT_EQ(engine->status(), CVantrel::kClickWait);
    EXPECT_TRUE(engine->caret().input);
    frame();
    frame();  // 34 ms later
    EXPECT_EQ(engine->status(), CVantrel::kClickWait);
    frame();  // 51 ms later
    EXPECT_EQ(engine->status(), CVantrel::kStop);
    EXPECT_FALSE(engine->caret().input);
}

}  // namespace
}  // namespace vantrel
