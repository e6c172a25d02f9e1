// Text typed into a message layer (CIme): the input method's composition,
// candidates and open status as the window's messages bring them, Backspace
// over a multi-byte character, and Enter ending the input.
#include "widget/ime.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "base/dynamic_variables.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "platform/ime_context.h"
#include "platform/window.h"

namespace vantrel {
namespace {

class ImeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CDynamicVariables::destroy();
        auto& dv = CDynamicVariables::instance();
        dv.setInt("ini.Width", 320);
        dv.setInt("ini.Height", 240);
        stage = std::make_unique<CStage>(nullptr, 320, 240);
        stage->GetMessageLayerRegistry().setCharset(kUtf8);
        text = stage->GetMessageLayerRegistry()
                   .select("", CMessageLayerRegistry::kUnlayered, nullptr)
                   .renderer.get();
        CMessageQueue::instance().clear();
        CImeContext::instance().reset();
        ime.setChangeHandler([this](const std::string& t) { changes.push_back(t); });
        ime.setEnterHandler([this] { ++enters; });
        ime.begin(text, "ab");
    }
    void TearDown() override {
        ime.end();
        CImeContext::instance().reset();
        CMessageQueue::instance().clear();
    }
    // Delivers what was posted to the window, as the message loop does.
    void deliver() {
        while (!CMessageQueue::instance().empty()) {
            Message m = CMessageQueue::instance().take();
            CWindow::windowProcedure(m.window, m.message, m.wParam, m.lParam);
        }
    }

    std::unique_ptr<CStage> stage;
    CLinkableTextRenderer* text = nullptr;
    CWindow window;
    CIme ime{&window, kUtf8};
    std::vector<std::string> changes;
    int enters = 0;
};

TEST_F(ImeTest, CompositionAndCandidatesAreShownUntilCommitted) {
    EXPECT_EQ(changes.back(), "ab");  // begin draws the starting text
    auto& context = CImeContext::instance();
    context.compose(&window, "にほん", 3);
    deliver();
    EXPECT_EQ(ime.composition(), "にほん");
    EXPECT_EQ(ime.getText(), "ab");
    const size_t oneLine = text->getLines().size();
    // The candidate list: the selected one becomes the composition, and the
    // list goes on a line of its own.
    context.setCandidates(&window, {"日本", "二本"}, 1);
    deliver();
    EXPECT_EQ(ime.candidates(), (std::vector<std::string>{"日本", "二本"}));
    EXPECT_EQ(ime.composition(), "二本");
    EXPECT_GT(text->getLines().size(), oneLine);
    context.setCandidates(&window, {}, 0);
    context.commit(&window, "二本");
    deliver();
    EXPECT_TRUE(ime.candidates().empty());
    EXPECT_EQ(ime.composition(), "");
    EXPECT_EQ(ime.getText(), "ab二本");
}

TEST_F(ImeTest, BackspaceEnterAndTheOpenStatus) {
    auto& context = CImeContext::instance();
    context.commit(&window, "日本");
    postMessage(&window, WM_CHAR, 8);
    deliver();
    EXPECT_EQ(ime.getText(), "ab日");
    // While the input method is open, typed characters go through it only.
    context.setOpen(&window, true);
    postMessage(&window, WM_CHAR, 'x');
    deliver();
    EXPECT_EQ(ime.getText(), "ab日");
    context.setOpen(&window, false);
    postMessage(&window, WM_CHAR, 'x');
    postMessage(&window, WM_CHAR, 7);  // other control characters are ignored
    deliver();
    EXPECT_EQ(ime.getText(), "ab日x");
    postMessage(&window, WM_CHAR, 13);
    postMessage(&window, WM_CHAR, 'y');  // after Enter nothing more is drawn
    deliver();
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(ime.finished());
    EXPECT_EQ(changes.back(), "ab日x");
}

}  // namespace
}  // namespace vantrel
