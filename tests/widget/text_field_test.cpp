// The text field in a letterboxed stage: drawn where its game rectangle lies
// in the window, and clicks mapped back from window to game coordinates.
#include "widget/text_field.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "platform/virtual_key.h"
#include "platform/window.h"
#include "stage/stage_fixture.h"

namespace vantrel {
namespace {

TEST(TextField, FollowsTheLetterbox) {
    // A 320x240 game in an 800x480 back buffer: scale 2, 80 pixels of bar
    // on either side.
    test::SetStageSettings(320, 240);
    CStage stage(nullptr, 800, 480);
    ASSERT_FLOAT_EQ(stage.GetScreenScale(), 2.0f);
    ASSERT_FLOAT_EQ(stage.GetOffsetX(), 80.0f);
    CMessageQueue::instance().clear();
    CWindow window;
    uint32_t now = 0;
    std::string changed;
    CTextField field(&window, stage, kUtf8, [&now] { return now; });
    field.setChangeHandler([&changed](const std::string& t) { changed = t; });
    ASSERT_FALSE(field.show(20, 40, 100, 20, "ab"));
    stage.Render(true);
    test::CFrame frame(stage);
    // The field's white lies at window (80 + 2 * 20, 2 * 40) onwards.
    EXPECT_TRUE(frame.Near(80 + 2 * 20 + 1, 2 * 40 + 2 * 19, 0xFFFFFF));
    EXPECT_TRUE(frame.Near(80 + 2 * 20 - 2, 2 * 40 + 4, 0));
    EXPECT_TRUE(frame.Near(80 + 2 * 120 + 1, 2 * 40 + 4, 0));

    // A click at the field's left edge (window coordinates) puts the caret
    // before the first character.
    auto send = [&window](uint32_t message, WPARAM w, LPARAM l) {
        CWindow::windowProcedure(&window, message, w, l);
    };
    send(WM_LBUTTONDOWN, 0, makeLParam(80 + 2 * 20 + 1, 2 * 40 + 10));
    send(WM_LBUTTONUP, 0, makeLParam(80 + 2 * 20 + 1, 2 * 40 + 10));
    send(WM_CHAR, 'Q', 0);
    EXPECT_EQ(field.getText(), "Qab");
    EXPECT_EQ(changed, "Qab");
    // A click outside the field leaves it alone.
    send(WM_LBUTTONDOWN, 0, makeLParam(10, 10));
    send(WM_CHAR, 'Z', 0);
    EXPECT_EQ(field.getText(), "QZab");
    CMessageQueue::instance().clear();
}

}  // namespace
}  // namespace vantrel
