// Input scripts (-input): parsing and playback frame by frame.
#include "input/input_script.h"

#include <gtest/gtest.h>

#include "platform/ime_context.h"
#include "platform/virtual_key.h"
#include "platform/window.h"

namespace vantrel {
namespace {

TEST(InputScript, BadLinesAreReportedAndSkipped) {
    CInputScript script;
    std::vector<std::string> problems;
    script.parse(
        "# comment\n"
        "\n"
        "5 click 10 20\r\n"
        "  # indented comment\n"
        "3 down 65\n"
        "3 wheel up\n"
        "x move 1 2\n"        // 7: frame
        "4 jump\n"            // 8: event
        "4 down 136\n"        // 9: a wheel code is not held
        "4 down 256\n"        // 10: out of range
        "4 move 1\n"          // 11: arguments
        "4 wheel sideways\n"  // 12
        "4 quit now\n"        // 13
        "9 quit\n",
        "in.txt", problems);
    ASSERT_EQ(problems.size(), 7u);
    EXPECT_EQ(problems[0], "in.txt(7): 入力スクリプトの行を読めません: x move 1 2");
    EXPECT_EQ(problems[6].rfind("in.txt(13): ", 0), 0u);
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 4u);
    // In frame order, file order within a frame.
    EXPECT_EQ(e[0].kind, CInputScript::Event::Down);
    EXPECT_EQ(e[0].a, 65);
    EXPECT_EQ(e[1].kind, CInputScript::Event::WheelUp);
    EXPECT_EQ(e[2].kind, CInputScript::Event::Click);
    EXPECT_EQ(e[2].frame, 5u);
    EXPECT_EQ(e[3].kind, CInputScript::Event::Quit);
}

TEST(InputScript, PlaybackAppliesEachFramesEventsAtItsUpdate) {
    CInputScript script;
    std::vector<std::string> problems;
    script.parse(
        "2 move 30 40\n"
        "3 click 100 50\n"
        "5 down 13\n"
        "6 wheel down\n"
        "8 up 13\n"
        "8 rclick 1 2\n"
        "10 quit\n",
        "in", problems);
    ASSERT_TRUE(problems.empty());
    CMessageQueue::instance().clear();
    CWindow window;  // no native window: it only receives the close
    uint64_t frame = 0;
    auto* source = new CScriptedInputSource(script, &window, [&frame] { return frame; });
    CInput input{std::unique_ptr<IInputSource>(source)};
    input.setMapping(2.0f, 0.0f, 0.0f);  // client = game / 2

    auto run = [&](uint64_t f) {
        frame = f;
        input.update(static_cast<uint32_t>(f * 16));
    };
    run(1);
    EXPECT_EQ(input.clientMouseX(), 0);
    run(2);
    EXPECT_EQ(input.clientMouseX(), 15);
    EXPECT_EQ(input.mouseY(), 40);
    run(3);
    EXPECT_EQ(input.mouseX(), 100);
    EXPECT_EQ(input.state(VK_LBUTTON), CInput::kPressed);
    run(4);
    EXPECT_EQ(input.state(VK_LBUTTON), CInput::kReleased);
    // Frames 5 and 6 are not sampled (as while a dialog is open): their
    // events come with the next update.
    run(7);
    EXPECT_EQ(input.state(VK_RETURN), CInput::kPressed);
    EXPECT_TRUE(input.decide(CInput::kWheelDown));
    run(8);
    EXPECT_EQ(input.state(VK_RETURN), CInput::kReleased);
    EXPECT_EQ(input.state(VK_RBUTTON), CInput::kPressed);
    EXPECT_FALSE(source->finished());
    run(9);
    EXPECT_EQ(input.state(VK_RBUTTON), CInput::kReleased);
    // The window heard the cursor, the buttons and the keys as messages
    // (client coordinates), Enter with its character.
    std::vector<std::pair<uint32_t, WPARAM>> heard;
    LPARAM firstMove = 0;
    while (!CMessageQueue::instance().empty()) {
        Message m = CMessageQueue::instance().take();
        EXPECT_EQ(m.window, &window);
        if (m.message == WM_MOUSEMOVE && !firstMove) firstMove = m.lParam;
        heard.emplace_back(m.message, m.wParam);
    }
    EXPECT_EQ(firstMove, makeLParam(15, 20));
    const std::vector<std::pair<uint32_t, WPARAM>> expected{
        {WM_MOUSEMOVE, 0},   {WM_MOUSEMOVE, 0}, {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0},
        {WM_KEYDOWN, 13},    {WM_CHAR, 13},     {WM_KEYUP, 13},      {WM_MOUSEMOVE, 0},
        {WM_RBUTTONDOWN, 0}, {WM_RBUTTONUP, 0}};
    EXPECT_EQ(heard, expected);
    run(10);
    EXPECT_TRUE(source->finished());
    ASSERT_FALSE(CMessageQueue::instance().empty());
    Message m = CMessageQueue::instance().take();
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_CLOSE));
    EXPECT_EQ(m.window, &window);
    CMessageQueue::instance().clear();
}

// Text and composition lines keep their text as written; the composition
// reaches the window through the input-method context.
TEST(InputScript, TextAndEditLines) {
    CInputScript script;
    std::vector<std::string> problems;
    script.parse(
        "2 text hello world\n"
        "3 edit にほん ご 2\n"
        "4 edit 0\n"
        "5 text\n"
        "6 edit abc\n",
        "in", problems);
    ASSERT_EQ(problems.size(), 2u);  // text without a string, edit without a cursor
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].kind, CInputScript::Event::Text);
    EXPECT_EQ(e[0].text, "hello world");
    EXPECT_EQ(e[1].kind, CInputScript::Event::Edit);
    EXPECT_EQ(e[1].text, "にほん ご");
    EXPECT_EQ(e[1].a, 2);
    EXPECT_EQ(e[2].text, "");

    CMessageQueue::instance().clear();
    CWindow window;
    uint64_t frame = 0;
    CInput input{
        std::make_unique<CScriptedInputSource>(script, &window, [&frame] { return frame; })};
    std::vector<uint32_t> heard;
    for (frame = 1; frame <= 4; ++frame) input.update(static_cast<uint32_t>(frame * 16));
    while (!CMessageQueue::instance().empty()) {
        Message m = CMessageQueue::instance().take();
        heard.push_back(m.message == WM_CHAR ? static_cast<uint32_t>(m.wParam) : m.message);
    }
    std::vector<uint32_t> expected;
    for (char c : std::string("hello world")) expected.push_back(static_cast<uint32_t>(c));
    expected.insert(expected.end(),
                    {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION});
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(CImeContext::instance().composition(), "");
}

}  // namespace
}  // namespace vantrel
