// The main window on a real display (Xvfb in the test scripts).
#include "app/main_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "app/configuration.h"
#include "base/dynamic_variables.h"
#include "platform/video_system.h"
#include "platform/virtual_key.h"
#include "platform/window_geometry.h"
#include "support/game_folder.h"
#include "x11_resize.h"

namespace vantrel {
namespace {

// Records the wheel steps handed to the input object.
class RecordingMainWindow : public CMainWindow {
  public:
    // Directions in the order wheelStep received them: +1 for up, -1 for down.
    std::vector<int> steps;

  protected:
    void wheelStep(int direction) override { steps.push_back(direction); }
};

class MainWindowTest : public ::testing::Test {
  protected:
    // The window's engine reads its boot scenario from the current folder.
    void SetUp() override {
        writeBootScenario("[stop]\n");
        CMessageQueue::instance().clear();
        // Resizing and full screen are the OpenGL back end's: it is kept even
        // where it is a software rasteriser (Xvfb).
        setenv("VANTREL_RENDERER", "opengl", 1);
    }
    void TearDown() override {
        unsetenv("VANTREL_RENDERER");
        CMessageQueue::instance().clear();
        // Stopped after every test, whether it started headless or on the display.
        CVideoSystem::stop();
    }
    void writeBootScenario(const std::string& text) { m_game.write("main.iet", text); }
    void removeBootScenario() { std::filesystem::remove(m_game.path() / "main.iet"); }
    // CVideoSystem::start returns false on success, and the fixture relies on that.
    void requireDisplay() {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_FALSE(CVideoSystem::start(false));
    }
    // Returns what createFitted returns: false on success. The style comes from the current
    // ini.Frameless and ini.Resizable values.
    bool create(CMainWindow& w, int width, int height) {
        auto& dv = CDynamicVariables::instance();
        uint32_t style = mainWindowStyle(dv.getBool("ini.Frameless"), dv.getBool("ini.Resizable"));
        return w.createFitted(kCenterPosition, kCenterPosition, width, height, "Vantrel", "", style,
                              10, nullptr);
    }
    // Delivers pending SDL events and posted messages, without running frames.
    static void deliver() {
        CWindow::pumpEvents();
        auto& q = CMessageQueue::instance();
        while (!q.empty()) {
            Message m = q.take();
            if (m.message != WM_QUIT)
                CWindow::windowProcedure(m.window, m.message, m.wParam, m.lParam);
        }
    }
    // Queues a synthetic key-down for this window with the given modifier mask.
    static void pushKey(CWindow& w, SDL_Keycode key, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(w.nativeWindow());
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void clientSize(CWindow& w, int& width, int& height) {
        SDL_GetWindowSize(w.nativeWindow(), &width, &height);
    }

  private:
    test::GameFolder m_game;
};

// Either Alt with Enter toggles desktop full screen. In full screen the window reports its
// position as 0,0. Leaving it restores the previous position and the 640x480 client.
TEST_F(MainWindowTest, OpensTheClientSizeAndTogglesFullScreenWithAltEnter) {
    requireDisplay();
    CMainWindow w;
    ASSERT_FALSE(create(w, 640, 480));
    int cw, ch;
    clientSize(w, cw, ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480);
    EXPECT_EQ(w.desktopWidth(), CVideoSystem::desktopBounds().width);
    int left = w.left(), top = w.top();

    pushKey(w, SDLK_RETURN, KMOD_LALT);
    deliver();
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_TRUE(SDL_GetWindowFlags(w.nativeWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(w.left(), 0);
    EXPECT_EQ(w.top(), 0);

    pushKey(w, SDLK_RETURN, KMOD_RALT);
    deliver();
    EXPECT_FALSE(w.isFullScreen());
    EXPECT_FALSE(SDL_GetWindowFlags(w.nativeWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(w.left(), left);
    EXPECT_EQ(w.top(), top);
    clientSize(w, cw, ch);
    EXPECT_EQ(cw, 640);
    EXPECT_EQ(ch, 480);

    // Enter without Alt is an ordinary key.
    pushKey(w, SDLK_RETURN, KMOD_NONE);
    deliver();
    EXPECT_FALSE(w.isFullScreen());
}

// The window asked for is 2:1 and twice the desktop width. Its client size and top must equal what
// fitToDesktop gives for those sizes and the window's frame.
TEST_F(MainWindowTest, TooLargeForTheDesktopIsFitted) {
    requireDisplay();
    auto desktop = CVideoSystem::desktopBounds();
    CMainWindow w;
    ASSERT_FALSE(create(w, desktop.width * 2, desktop.width));  // 2:1, wider than the desktop
    FittedPlacement p = fitToDesktop(desktop.width * 2, desktop.width, desktop.width,
                                     desktop.height, w.frameWidth(), w.frameHeight());
    int cw, ch;
    clientSize(w, cw, ch);
    EXPECT_EQ(cw, p.width);
    EXPECT_EQ(ch, p.height);
    EXPECT_EQ(w.width(), p.width);
    EXPECT_EQ(w.top(), p.top);
}

// Both the close event and Alt+F4 end run before any frame has run. The frame limit only keeps a
// broken close from hanging the test.
TEST_F(MainWindowTest, CloseAndAltF4EndTheLoopThroughDestroy) {
    requireDisplay();
    for (bool altF4 : {false, true}) {
        CMainWindow w;
        ASSERT_FALSE(create(w, 320, 240));
        w.setFrameLimit(600);  // a safety net: the close must come long before
        if (altF4) {
            pushKey(w, SDLK_F4, KMOD_LALT);
        } else {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(w.nativeWindow());
            SDL_PushEvent(&e);
        }
        EXPECT_EQ(w.run(), 0);
        EXPECT_EQ(w.framesRun(), 0u) << (altF4 ? "Alt+F4" : "close");
        w.destroy();
    }
}

// With no close and a boot scenario that stops, only the limit ends the run, after exactly 12
// frames.
TEST_F(MainWindowTest, FrameLimitEndsTheRun) {
    requireDisplay();
    CMainWindow w;
    ASSERT_FALSE(create(w, 320, 240));
    w.setFrameLimit(12);
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.framesRun(), 12u);
}

// 400x300 is 4:3. Widening the window to 500 should make the height 500 / (4/3) = 375.
TEST_F(MainWindowTest, FixedAspectRatioHoldsWhenResizedFromOutside) {
    requireDisplay();
    auto& dv = CDynamicVariables::instance();
    dv.setBool("ini.Resizable", true);
    dv.setBool("ini.FixedAspectRatio", true);
    CMainWindow w;
    ASSERT_FALSE(create(w, 400, 300));
    EXPECT_TRUE(w.isFixedAspect());
    EXPECT_TRUE(SDL_GetWindowFlags(w.nativeWindow()) & SDL_WINDOW_RESIZABLE);

    // The user makes the window wider (through the window manager).
    ASSERT_TRUE(test::resizeFromOutside(w.nativeWindow(), 500, 300));

    // Width-driven: 500 / (4/3) = 375.
    int cw = 0, ch = 0;
    // The resize arrives asynchronously, so this polls up to 200 times, 10 ms apart, delivering
    // events each time.
    for (int i = 0; i < 200 && !(cw == 500 && ch == 375); ++i) {
        SDL_Delay(10);
        deliver();
        w.currentClientSize(cw, ch);
    }
    EXPECT_EQ(cw, 500);
    EXPECT_EQ(ch, 375);
    clientSize(w, cw, ch);
    EXPECT_EQ(cw, 500);
    EXPECT_EQ(ch, 375);
}

// SDL notches of 1, -1 and 2 give the steps 1, -1, 1, 1, so the notch of 2 gives two +1 steps. The
// direct messages below add none.
TEST_F(MainWindowTest, WheelNotchesBecomeSteps) {
    requireDisplay();
    RecordingMainWindow w;
    ASSERT_FALSE(create(w, 320, 240));
    for (int y : {1, -1, 2}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(w.nativeWindow());
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    deliver();
    // Only deltas of exactly +-120 count.
    CWindow::windowProcedure(&w, WM_MOUSEWHEEL, WPARAM(60) << 16, 0);
    // The signed delta sits in the high word of wParam. -240 is stored through uint16_t and, like
    // 60, gives no step.
    CWindow::windowProcedure(&w, WM_MOUSEWHEEL, WPARAM(uint16_t(-240)) << 16, 0);
    EXPECT_EQ(w.steps, (std::vector<int>{1, -1, 1, 1}));
}

// Runs headless. With ini.ScreenSaver set, every key or button message posts WM_DESTROY.
// destroyPosted drains the queue, so each check sees only its own message.
TEST_F(MainWindowTest, ScreenSaverEndsOnInput) {
    ASSERT_FALSE(CVideoSystem::start(true));  // headless: messages only
    CDynamicVariables::instance().setBool("ini.ScreenSaver", true);
    auto& q = CMessageQueue::instance();
    auto destroyPosted = [&q] {
        bool found = false;
        while (!q.empty()) found |= q.take().message == WM_DESTROY;
        return found;
    };
    CMainWindow w;
    ASSERT_FALSE(create(w, 320, 240));
    ASSERT_TRUE(w.isScreenSaver());

    for (uint32_t m : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_SYSKEYDOWN}) {
        CWindow::windowProcedure(&w, m, 0, 0);
        EXPECT_TRUE(destroyPosted()) << m;
    }
    // The first move is remembered; the same place again is no move; another ends.
    CWindow::windowProcedure(&w, WM_MOUSEMOVE, 0, makeLParam(10, 20));
    CWindow::windowProcedure(&w, WM_MOUSEMOVE, 0, makeLParam(10, 20));
    EXPECT_FALSE(destroyPosted());
    CWindow::windowProcedure(&w, WM_MOUSEMOVE, 0, makeLParam(11, 20));
    EXPECT_TRUE(destroyPosted());
}

// A headless window has no native window and keeps the requested 1920x1080. Its virtual clock
// counts exactly the three limited frames.
TEST_F(MainWindowTest, HeadlessWindowHasItsSizeWithoutDisplay) {
    ASSERT_FALSE(CVideoSystem::start(true));
    CMainWindow w;
    ASSERT_FALSE(create(w, 1920, 1080));
    EXPECT_EQ(w.nativeWindow(), nullptr);
    EXPECT_EQ(w.width(), 1920);
    EXPECT_EQ(w.height(), 1080);
    w.useVirtualClock();
    w.setFrameLimit(3);
    EXPECT_EQ(w.run(), 0);
    EXPECT_EQ(w.virtualClock()->frame(), 3u);
}

// create returns true (failure) when main.iet is missing. With the scenario present, the [exit]
// after the wait is what ends the run, not the limit of 600.
TEST_F(MainWindowTest, EngineStartsWithTheBootScenarioAndItsExitEndsTheRun) {
    ASSERT_FALSE(CVideoSystem::start(true));
    removeBootScenario();
    {
        CMainWindow w;
        EXPECT_TRUE(create(w, 320, 240)) << "no boot scenario: the window fails";
        w.destroy();
    }
    writeBootScenario("[wait time=100]\n[exit]\n");
    CMainWindow w;
    w.useVirtualClock();  // before create: the engine takes the window's clock
    ASSERT_FALSE(create(w, 320, 240));
    w.setFrameLimit(600);  // a safety net
    EXPECT_EQ(w.run(), 0);
    // The wait ends in frame 7 (start + 116 ms), whose exit posts WM_DESTROY.
    EXPECT_EQ(w.framesRun(), 8u);
}

}  // namespace
}  // namespace vantrel
