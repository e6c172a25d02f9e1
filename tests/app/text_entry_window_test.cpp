// Text entry on a real window (Xvfb in the test scripts): keys typed through
// the X server reach the text field of `ime` as SDL text input and key
// events, Backspace removes the last character, SDL's composition and commit
// events become the field's composition and text, and Enter (after the
// field's first second) ends the input. Keys are pressed through the XTest
// extension; without it the test is skipped.
#include <SDL.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "app/configuration.h"
#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "base/text_encoding.h"
#include "engine/vantrel.h"
#include "input/input.h"
#include "platform/ime_context.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"
#include "support/game_folder.h"
#include "x11_fake_input.h"

namespace vantrel {
namespace {

TEST(TextEntryWindow, TypedKeysReachTheTextField) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    test::XFakeInput x;
    if (!x.available()) GTEST_SKIP() << "no XTest";
    test::GameFolder game;
    game.write("main.iet",
               "[ime type=field left=10 top=10 width=200 height=24 varname=name]\n"
               "[var name=after data=yes]\n[stop]\n");
    CMessageQueue::instance().clear();
    ASSERT_FALSE(CVideoSystem::start(false));
    auto& dv = CDynamicVariables::instance();
    dv.setInt("ini.Width", 320);
    dv.setInt("ini.Height", 240);
    CMainWindow window;
    uint32_t style = mainWindowStyle(false, false);
    ASSERT_FALSE(window.createFitted(kCenterPosition, kCenterPosition, 320, 240, "Vantrel", "",
                                     style, 10, nullptr));
    auto frameUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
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
    };
    int originX = 0, originY = 0;
    SDL_GetWindowPosition(window.nativeWindow(), &originX, &originY);
    x.moveTo(originX + 5, originY + 5);
    SDL_RaiseWindow(window.nativeWindow());
    SDL_SetWindowInputFocus(window.nativeWindow());
    ASSERT_TRUE(frameUntil(
        [&] { return (SDL_GetWindowFlags(window.nativeWindow()) & SDL_WINDOW_INPUT_FOCUS) != 0; }));
    CVantrelVariables& vars = window.engine()->variables();
    auto type = [&](unsigned long keysym) {
        x.key(keysym, true);
        x.key(keysym, false);
    };
    type(XK_a);
    type(XK_b);
    type(XK_c);
    EXPECT_TRUE(frameUntil([&] { return vars.getString("name") == "abc"; }))
        << vars.getString("name");
    type(XK_BackSpace);
    EXPECT_TRUE(frameUntil([&] { return vars.getString("name") == "ab"; }))
        << vars.getString("name");
    // The input method's events as SDL delivers them: a composition longer
    // than a short event holds, then the committed text.
    const std::string longComposition = "にほんごのにゅうりょくです";
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING_EXT;
    edit.editExt.windowID = SDL_GetWindowID(window.nativeWindow());
    edit.editExt.text = SDL_strdup(longComposition.c_str());
    edit.editExt.start = 3;
    ASSERT_EQ(SDL_PushEvent(&edit), 1);
    EXPECT_TRUE(
        frameUntil([&] { return CImeContext::instance().composition() == longComposition; }));
    EXPECT_EQ(vars.getString("name"), "ab");  // not committed yet
    SDL_Event commit{};
    commit.type = SDL_TEXTINPUT;
    commit.text.windowID = edit.editExt.windowID;
    SDL_strlcpy(commit.text.text, "日本", sizeof commit.text.text);
    ASSERT_EQ(SDL_PushEvent(&commit), 1);
    // The game reads Shift_JIS: the field keeps its text in that set.
    std::string committed;
    ASSERT_FALSE(utf8ToShiftJis("ab日本", committed));
    EXPECT_TRUE(frameUntil([&] { return vars.getString("name") == committed; }));
    // Enter counts once the field has been up for a second.
    const uint32_t start = SDL_GetTicks();
    frameUntil([&] { return SDL_GetTicks() - start > 1200; });
    type(XK_Return);
    EXPECT_TRUE(frameUntil([&] { return vars.getString("after") == "yes"; }));
    EXPECT_EQ(vars.getString("name"), committed);

    window.destroy();
    CInput::destroy();
    CMessageQueue::instance().clear();
    CVideoSystem::stop();
}

}  // namespace
}  // namespace vantrel
