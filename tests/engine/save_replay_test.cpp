// Restoring a slot in an engine with a stage: the order in which recorded
// blocks are replayed.
#include <filesystem>

#include "graphics/memory_surface.h"
#include "headless_window_engine.h"
#include "support/golden/golden_picture.h"

namespace vantrel {
namespace {

using test::HeadlessWindowEngine;

class SaveReplay : public HeadlessWindowEngine {};

// A property tag recorded under one layer that changes another (as an older
// game's records may hold) finds that layer: every `lyc` runs first.
TEST_F(SaveReplay, EveryLayerExistsBeforeAnyRecordedPropertyTagRuns) {
    openWindow();
    CSurface image;
    image.Init(8, 8, ISurface::PIXEL_32, 0);
    image.Fill(0xFFFF0000);
    ASSERT_TRUE(test::savePng(image, m_game.path() / "red.png"));
    for (const char* id : {"a", "b"})
        engine->dispatch(CScriptBlock("lyc", {{"id", id}, {"file", "red"}}, 1), false);
    engine->saveData().appendLayerBlock("a",
                                        CScriptBlock("lyprop", {{"id", "b"}, {"left", "7"}}, 1));
    engine->saveState("slot.dat", false);
    takeLog();

    ASSERT_FALSE(engine->loadFile("slot.dat"));
    EXPECT_EQ(takeLog().find("見つかりません"), std::string::npos);
    ASSERT_TRUE(engine->findLayerForTag("b"));
    EXPECT_TRUE(engine->findLayerForTag("a"));
}

}  // namespace
}  // namespace vantrel
