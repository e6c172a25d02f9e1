#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_messages.h"
#include "widget/edit_box.h"

namespace vantrel {

class CFontRenderer;
class CStage;
class CWidgetCanvas;
class CWindow;

// The engine's small dialog window, drawn over the centre of the main
// window's client area: a caption with the title, a read-only box with the
// message (or an edit box for a line of text), and OK with an optional
// Cancel. Keys: Tab moves the focus box -> OK -> Cancel -> box (Shift+Tab
// back), Space presses the focused button; Enter (once
// kEnterDelay ms have passed since it opened) and OK give 1; Escape and
// Cancel give 0. The result handler gets the result and the box's text; the
// dialog then takes no more input and its owner removes it.
class CDialog {
  public:
    using ResultHandler = std::function<void(int result, const std::string& text)>;
    static constexpr uint32_t kEnterDelay = 500;
    // Sizes of the client area (pixels).
    static constexpr int kTextBoxWidth = 240;
    static constexpr int kMinimumColumns = 22;
    static constexpr int kColumnWidth = 10;
    static constexpr int kLineHeight = 20;
    static constexpr int kCaptionHeight = 30;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 30;

    CDialog(CWindow* window, CStage& stage, int charset, std::function<uint32_t()> clock);
    ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Opens the dialog. The message is split into lines at line breaks and
    // at the two characters "\n". True when it cannot be shown.
    bool open(const std::string& title, const std::string& message, bool withCancel,
              bool withTextBox, ResultHandler handler);
    bool closed() const { return m_closed; }

    // Client size of the dialog (without the caption) for a message.
    static void clientSize(const std::string& message, bool withTextBox, int maxWidth,
                           int maxHeight, int& width, int& height);
    // The places of the controls in the dialog's client area.
    CWidgetRect boxRect() const { return {10, 10, m_clientWidth - 20, m_clientHeight - 60}; }
    CWidgetRect okRect() const;
    CWidgetRect cancelRect() const;
    // Where the client area lies in the main window.
    int left() const { return m_left; }
    int top() const { return m_top; }
    int focus() const { return m_focus; }
    const std::string& text() const { return m_box.text(); }

    enum Focus { kFocusBox = 0, kFocusOk = 1, kFocusCancel = 2 };

  private:
    bool handleMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
    void finish(int result);
    void redraw();
    void nextFocus(bool back);
    // A client position of the main window in the dialog's client area.
    void toLocal(LPARAM lParam, int& x, int& y) const;

    CWindow* m_window;
    CStage& m_stage;
    int m_charset;
    std::function<uint32_t()> m_clock;
    std::string m_overlayId;
    std::string m_title;
    std::vector<std::string> m_lines;
    bool m_withCancel = false;
    bool m_withTextBox = false;
    ResultHandler m_handler;
    uint32_t m_opened = 0;
    bool m_closed = true;
    int m_focus = kFocusOk;
    int m_pressed = -1;    // the button the left button went down on
    bool m_shift = false;  // Shift+Tab moves the focus back
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_left = 0, m_top = 0;
    CEditBox m_box;
    std::shared_ptr<CFontRenderer> m_fonts;
    std::unique_ptr<CWidgetCanvas> m_canvas;
};

// The lines of a dialog message.
std::vector<std::string> splitDialogMessage(const std::string& message);

}  // namespace vantrel
