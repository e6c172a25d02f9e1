// The engine's display stage inside the main window: built with the window,
// drawn each frame, and its layout handed to the input object.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/configuration.h"
#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "engine/vantrel.h"
#include "graphics/stage/stage.h"
#include "input/input.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"
#include "platform/window_messages.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

class EngineStage : public ::testing::Test {
  protected:
    void SetUp() override {
        m_game.write("main.iet", "[stop]\n");
        CMessageQueue::instance().clear();
        ASSERT_FALSE(CVideoSystem::start(true));
    }
    void TearDown() override {
        window.destroy();
        CInput::destroy();
        CMessageQueue::instance().clear();
        CVideoSystem::stop();
    }

    test::GameFolder m_game;
    CMainWindow window;
};

TEST_F(EngineStage, HeadlessWindowLetterboxesTheGameAndMapsTheInput) {
    auto& dv = CDynamicVariables::instance();
    dv.setInt("ini.Width", 800);
    dv.setInt("ini.Height", 600);
    // A client area of another shape than the game: 2:1 against 4:3.
    ASSERT_FALSE(window.createFitted(kCenterPosition, kCenterPosition, 600, 300, "Vantrel", "",
                                     mainWindowStyle(false, false), 10, nullptr));
    CStage* stage = window.stage();
    ASSERT_TRUE(stage);
    ASSERT_EQ(stage, window.engine()->stage());
    EXPECT_TRUE(stage->IsSoftwareRenderer());
    EXPECT_EQ(stage->GetRenderer()->GetWidth(), 600);
    EXPECT_FLOAT_EQ(stage->GetScreenScale(), 0.5f);
    EXPECT_FLOAT_EQ(stage->GetOffsetX(), 100.0f);
    EXPECT_FLOAT_EQ(CInput::instance().scale(), 2.0f);

    // The frame update advances the stage and the draw presents a cleared frame.
    window.update();
    window.draw();
    EXPECT_EQ(stage->GetClearFrames(), CStage::kInitialClearFrames - 1);
}

}  // namespace
}  // namespace vantrel
