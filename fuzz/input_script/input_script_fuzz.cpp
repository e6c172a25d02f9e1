// Input scripts (-input): the line reader, then the playback of the first
// frames, whose key, character and composition messages are handed to an
// engine-drawn edit box as the text field would. Input: one byte choosing
// the scenario character set, then the script.
#include <cstdint>
#include <string>
#include <vector>

#include "input/input.h"
#include "input/input_script.h"
#include "platform/ime_context.h"
#include "platform/window.h"
#include "support/fuzz_support.h"
#include "widget/edit_box.h"

using namespace vantrel;

namespace {
// Each frame advances the clock by 16 ms, so playback covers the script's first 1024 ms.
constexpr uint64_t kFrames = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::enableLog();
    // The same byte picks the edit box's character set; for example, 0x05 gives 2.
    const int charset = data[0] % 3;
    CInputScript script;
    std::vector<std::string> problems;
    // Problems from parsing are collected but not checked, so a script with errors is still
    // played.
    script.parse(std::string(fuzz::asText(data + 1, size - 1)), "fuzz", problems);

    CMessageQueue::instance().clear();
    CWindow window;
    // The source's clock reads this counter by reference, so it must outlive the input and the
    // loop must keep it current.
    uint64_t frame = 0;
    CInput input{std::make_unique<CScriptedInputSource>(std::move(script), &window,
                                                        [&frame] { return frame; })};
    CEditBox box(charset);
    for (frame = 1; frame <= kFrames; ++frame) {
        input.update(static_cast<uint32_t>(frame * 16));
        input.mouseX();
        while (!CMessageQueue::instance().empty()) {
            const Message m = CMessageQueue::instance().take();
            switch (m.message) {
                case WM_CHAR:
                    box.typeCharacter(static_cast<uint32_t>(m.wParam));
                    break;
                case WM_KEYDOWN:
                    box.keyDown(static_cast<int>(m.wParam));
                    break;
                case WM_KEYUP:
                    box.keyUp(static_cast<int>(m.wParam));
                    break;
                case WM_IME_COMPOSITION:
                case WM_IME_ENDCOMPOSITION:
                    // Ending a composition passes empty text. Otherwise the box gets the
                    // composition held by the shared IME context.
                    box.compositionChanged(m.message == WM_IME_ENDCOMPOSITION
                                               ? ""
                                               : CImeContext::instance().composition());
                    break;
                case WM_LBUTTONDOWN:
                    // The low 16 bits are read as signed, so 0xFFFF becomes -1.
                    box.mouseDown(static_cast<int16_t>(lowWord(static_cast<uintptr_t>(m.lParam))));
                    break;
                default:
                    break;
            }
        }
    }
    // The IME context and message queue are shared across inputs, so both are emptied before the
    // next run.
    CImeContext::instance().compose(nullptr, "", 0);
    CMessageQueue::instance().clear();
    fuzz::dropLog();
    return 0;
}
