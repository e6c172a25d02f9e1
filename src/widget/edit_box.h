#pragma once

#include <cstdint>
#include <string>

#include "platform/window_messages.h"
#include "widget/text_edit.h"
#include "widget/widget_canvas.h"

namespace vantrel {

class CFontRenderer;

// A single-line edit box drawn by the engine: the text with caret and
// selection, the editing keys, the clipboard, mouse placement of the caret
// and the input method's composition shown at the caret, underlined. The
// text field and the dialog's text box are made of one.
class CEditBox {
  public:
    explicit CEditBox(int charset) : m_edit(charset), m_charset(charset) {}

    CTextEdit& edit() { return m_edit; }
    const std::string& text() const { return m_edit.text(); }
    const std::string& composition() const { return m_composition; }

    // What a message did to the box.
    enum Result { kIgnored, kHandled, kChanged };
    // Typing: a character (Unicode code point; 8 is Backspace, other control
    // characters are ignored).
    Result typeCharacter(uint32_t code);
    // Key messages: arrows, Home, End, Delete, Shift for selecting, Ctrl with
    // A, C, X and V; Shift and Ctrl are followed through their own messages.
    Result keyDown(int code);
    void keyUp(int code);
    // The input method's composition (UTF-8) from the process's context.
    Result compositionChanged(const std::string& utf8);
    // Mouse at a point of the box's own coordinates (0, 0 = its top left):
    // a press places the caret (Shift selects), a move with the button held
    // selects.
    void mouseDown(int x);
    void mouseMove(int x);
    void mouseUp() { m_dragging = false; }
    bool dragging() const { return m_dragging; }

    // Paints the box into `rect` of the canvas; `focused` shows the caret.
    // Returns the caret's x inside the canvas.
    int paint(CWidgetCanvas& canvas, CFontRenderer& fonts, const CWidgetRect& rect, bool focused,
              int textTop);
    // The caret's x inside the box as last painted.
    int caretX() const { return m_caretX; }

  private:
    size_t offsetAt(int x) const;

    CTextEdit m_edit;
    int m_charset;
    std::string m_composition;  // scenario character set
    bool m_shift = false;
    bool m_control = false;
    bool m_dragging = false;
    int m_scroll = 0;
    int m_caretX = 0;
    // Pen x of every character boundary as last painted (box coordinates, unscrolled).
    std::vector<int> m_positions;
    std::vector<size_t> m_offsets;
};

// Text between UTF-8 and the scenario character set. Characters the target
// set cannot hold are left out.
std::string widgetTextFromUtf8(const std::string& utf8, int charset);
std::string widgetTextToUtf8(const std::string& text, int charset);

}  // namespace vantrel
