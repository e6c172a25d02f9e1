// The stage in a real window under X: the OpenGL back end draws the letterbox
// bars, and after the window changes size the back buffer and layout follow.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/gl/gl_renderer.h"
#include "graphics/renderer_setup.h"
#include "stage_fixture.h"

namespace vantrel {
namespace {

class StageWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        // The video subsystem stays up until the process ends (see the
        // back-end comparison test).
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        m_window = SDL_CreateWindow("stage", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 400,
                                    200, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (!m_window) GTEST_SKIP() << SDL_GetError();
        // OpenGL even on a software rasteriser (Xvfb), unless a test says otherwise.
        setenv("VANTREL_RENDERER", "opengl", 1);
    }
    void TearDown() override {
        unsetenv("VANTREL_RENDERER");
        if (m_window) SDL_DestroyWindow(m_window);
    }
    SDL_Window* m_window = nullptr;
};

TEST_F(StageWindow, OpenGlDrawsTheBarsAndFollowsANewWindowSize) {
    test::SetStageSettings(200, 150);
    CStage stage(m_window, 400, 200);
    if (stage.IsSoftwareRenderer()) GTEST_SKIP() << "OpenGL 3.3 is not available";
    ASSERT_TRUE(dynamic_cast<CGlRenderer*>(stage.GetRenderer()->GetRenderer().get()));
    stage.SetRootLayer(test::ImageLayer(stage, test::SolidImage(stage, 200, 150, 0xFFFFFFFF)));
    stage.Render();
    {
        test::CFrame frame(stage);
        ASSERT_EQ(frame.Width(), 400);
        // Scale 4/3: the game spans x 66.7 .. 333.3, bars 67 wide.
        EXPECT_TRUE(frame.Near(10, 100, 0));
        EXPECT_TRUE(frame.Near(70, 100, 0xFFFFFF));
        EXPECT_TRUE(frame.Near(330, 100, 0xFFFFFF));
        EXPECT_TRUE(frame.Near(390, 100, 0));
    }

    SDL_SetWindowSize(m_window, 200, 300);
    SDL_PumpEvents();
    ASSERT_FALSE(stage.ChangeDisplayMode());
    EXPECT_EQ(stage.GetRenderer()->GetWidth(), 200);
    EXPECT_FLOAT_EQ(stage.GetScreenScale(), 1.0f);
    EXPECT_FLOAT_EQ(stage.GetOffsetY(), 75.0f);
    stage.Render();
    test::CFrame frame(stage);
    ASSERT_EQ(frame.Height(), 300);
    EXPECT_TRUE(frame.Near(100, 10, 0));
    EXPECT_TRUE(frame.Near(100, 150, 0xFFFFFF));
    EXPECT_TRUE(frame.Near(100, 290, 0));
}

// Left to itself the stage draws a window with OpenGL only where OpenGL is
// not a software rasteriser; there the software compositor, which is faster,
// draws (and presents into the window made for OpenGL).
TEST_F(StageWindow, SoftwareRasteriserGivesWayToTheSoftwareRenderer) {
    unsetenv("VANTREL_RENDERER");
    test::SetStageSettings(200, 150);
    CStage stage(m_window, 400, 200);
    if (auto* gl = dynamic_cast<CGlRenderer*>(stage.GetRenderer()->GetRenderer().get())) {
        EXPECT_FALSE(IsSoftwareRasteriserName(gl->GetDeviceName().c_str())) << gl->GetDeviceName();
    } else {
        ASSERT_TRUE(stage.IsSoftwareRenderer());
    }
    stage.SetRootLayer(test::ImageLayer(stage, test::SolidImage(stage, 200, 150, 0xFF00FF00)));
    stage.Render();
    EXPECT_TRUE(test::CFrame(stage).Near(200, 100, 0x00FF00));
}

}  // namespace
}  // namespace vantrel
