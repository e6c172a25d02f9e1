// The input object on a real window (Xvfb in the test scripts): key and
// button states from the X server through SDL, the wheel from SDL events, and
// the cursor moved by the engine. Keys and buttons are pressed through the
// XTest extension; without it those checks are skipped.
#include <SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "app/configuration.h"
#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "input/input.h"
#include "platform/video_system.h"
#include "platform/virtual_key.h"
#include "platform/window_geometry.h"
#include "support/game_folder.h"
#include "x11_fake_input.h"

namespace vantrel {
namespace {

class InputWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        // The window's engine waits in its boot scenario, asking for no keys.
        m_game.write("main.iet", "[stop]\n");
        CMessageQueue::instance().clear();
        ASSERT_FALSE(CVideoSystem::start(false));
        auto& dv = CDynamicVariables::instance();
        // The game is the window's size: client and game coordinates agree.
        dv.setInt("ini.Width", 320);
        dv.setInt("ini.Height", 240);
        uint32_t style = mainWindowStyle(dv.getBool("ini.Frameless"), dv.getBool("ini.Resizable"));
        ASSERT_FALSE(window.createFitted(kCenterPosition, kCenterPosition, 320, 240, "Vantrel", "",
                                         style, 10, nullptr));
        SDL_GetWindowPosition(window.nativeWindow(), &originX, &originY);
    }
    void TearDown() override {
        window.destroy();
        CInput::destroy();
        CMessageQueue::instance().clear();
        CVideoSystem::stop();
    }
    // Delivers SDL events and posted messages, then runs the window's frame
    // update (which samples the input) until `done` or about two seconds.
    bool frameUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            CWindow::pumpEvents();
            auto& q = CMessageQueue::instance();
            while (!q.empty()) {
                Message m = q.take();
                if (m.message != WM_QUIT)
                    CWindow::windowProcedure(m.window, m.message, m.wParam, m.lParam);
            }
            window.update();
            if (done()) return true;
            SDL_Delay(10);
        }
        return false;
    }
    bool focus(test::XFakeInput& x) {
        // No window manager hands out the focus: point into the window and take it.
        x.moveTo(originX + 5, originY + 5);
        SDL_RaiseWindow(window.nativeWindow());
        SDL_SetWindowInputFocus(window.nativeWindow());
        return frameUntil([this] {
            return (SDL_GetWindowFlags(window.nativeWindow()) & SDL_WINDOW_INPUT_FOCUS) != 0;
        });
    }

    test::GameFolder m_game;
    CMainWindow window;
    int originX = 0, originY = 0;
};

TEST_F(InputWindowTest, KeysAndButtonsOfTheDisplayBecomeVirtualKeyStates) {
    test::XFakeInput x;
    if (!x.available()) GTEST_SKIP() << "no XTest";
    ASSERT_TRUE(focus(x));
    CInput& in = CInput::instance();

    x.key(XK_Return, true);
    ASSERT_TRUE(frameUntil([&] { return in.state(VK_RETURN) != CInput::kUp; }));
    EXPECT_TRUE(in.decide(VK_RETURN));
    x.key(XK_Return, false);
    EXPECT_TRUE(frameUntil([&] { return in.released(VK_RETURN); }));

    x.key(XK_a, true);
    EXPECT_TRUE(frameUntil([&] { return in.down('A'); }));
    x.key(XK_a, false);
    EXPECT_TRUE(frameUntil([&] { return in.state('A') == CInput::kUp; }));

    // A left click inside the client area, with the cursor in game coordinates.
    x.moveTo(originX + 50, originY + 60);
    x.button(1, true);
    ASSERT_TRUE(frameUntil([&] { return in.state(VK_LBUTTON) != CInput::kUp; }));
    EXPECT_TRUE(in.down(VK_LBUTTON));
    EXPECT_EQ(in.mouseX(), 50);
    EXPECT_EQ(in.mouseY(), 60);
    x.button(1, false);
    EXPECT_TRUE(frameUntil([&] { return in.state(VK_LBUTTON) == CInput::kUp; }));

    // The right button pressed outside the window: held, but no query sees it.
    x.moveTo(originX - 5, originY + 60);
    x.button(3, true);
    ASSERT_TRUE(frameUntil([&] { return in.state(VK_RBUTTON) == CInput::kHeld; }));
    EXPECT_LT(in.clientMouseX(), 0);
    EXPECT_FALSE(in.down(VK_RBUTTON));
    x.button(3, false);
    EXPECT_TRUE(frameUntil([&] { return in.state(VK_RBUTTON) == CInput::kUp; }));
    EXPECT_FALSE(in.released(VK_RBUTTON));
}

TEST_F(InputWindowTest, WheelEventsAreStepsAndTheCursorMovesInGameCoordinates) {
    CInput& in = CInput::instance();
    for (int y : {1, -1}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(window.nativeWindow());
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    ASSERT_TRUE(frameUntil([&] {
        return in.state(CInput::kWheelUp) == CInput::kPressed &&
               in.state(CInput::kWheelDown) == CInput::kPressed;
    }));
    // Queries need the focus.
    test::XFakeInput x;
    if (x.available()) {
        ASSERT_TRUE(focus(x));
        EXPECT_TRUE(in.push(CInput::kWheelUp));
        EXPECT_FALSE(in.push(CInput::kWheelUp));
        EXPECT_TRUE(in.decide(CInput::kWheelDown));
    }

    in.setMapping(0.5f, 0.0f, 0.0f);
    in.setMousePosition(100, 60);  // client (200, 120)
    EXPECT_TRUE(frameUntil([&] { return in.clientMouseX() == 200 && in.clientMouseY() == 120; }));
    EXPECT_EQ(in.mouseX(), 100);
    EXPECT_EQ(in.mouseY(), 60);
}

}  // namespace
}  // namespace vantrel
