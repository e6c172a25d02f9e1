/*
 * Draws and runs a modal message or text-entry dialog as a stage overlay on the main window. open
 * measures the message with clientSize, centres the dialog, hooks the window's messages and
 * registers the canvas layer as an overlay. From then on handleMessage consumes input, updates the
 * focus, the pressed button and the edit box, and calls redraw, which repaints the whole canvas.
 * finish removes the hook, overlay and text input once and then hands the result to the handler;
 * the destructor does the same teardown without calling the handler.
 */
#include "widget/dialog.h"

#include <algorithm>
#include <cstdio>

#include "graphics/stage/stage.h"
#include "platform/ime_context.h"
#include "platform/virtual_key.h"
#include "platform/window.h"
#include "text/font_renderer.h"
#include "widget/widget_canvas.h"
#include "widget/widget_fonts.h"

namespace vantrel {

namespace {
const char* const kDialogFace = "Tahoma";
constexpr uint32_t kBody = 0xFFF0F0F0;
constexpr uint32_t kBorder = 0xFF707070;
constexpr uint32_t kCaption = 0xFF2B579A;
constexpr uint32_t kButton = 0xFFE1E1E1;
constexpr uint32_t kButtonBorder = 0xFFADADAD;
constexpr uint32_t kFocusBorder = 0xFF0078D7;
constexpr uint32_t kPressed = 0xFFCCE4F7;
}  // namespace

// Starts with one empty line, so an empty message still gives one line and a trailing break adds
// an empty last line; carriage returns are dropped. Example: a, CR, LF, b, backslash, n, c gives
// "a", "b", "c".
std::vector<std::string> splitDialogMessage(const std::string& message) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\n') {
            lines.emplace_back();
        } else if (message[i] == '\\' && i + 1 < message.size() && message[i + 1] == 'n') {
            lines.emplace_back();
            ++i;
        } else if (message[i] != '\r') {
            lines.back() += message[i];
        }
    }
    return lines;
}

// Width comes from the longest line in bytes, at least kMinimumColumns columns, plus 20; height is
// 20 pixels per line plus 60 for margins and the button row. Example: two lines of at most 6 bytes
// give 22 × 10 + 20 = 240 by 2 × 20 + 60 = 100, and a window 120 high cuts the height to 120 − 30
// = 90.
void CDialog::clientSize(const std::string& message, bool withTextBox, int maxWidth, int maxHeight,
                         int& width, int& height) {
    const auto lines = splitDialogMessage(message);
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    width = withTextBox ? kTextBoxWidth
                        : int(std::max<size_t>(kMinimumColumns, longest)) * kColumnWidth + 20;
    height = int(lines.size()) * kLineHeight + 60;
    // A dialog larger than the window is cut to it (its box then clips).
    if (maxWidth > 0) width = std::min(width, maxWidth);
    if (maxHeight > kCaptionHeight) height = std::min(height, maxHeight - kCaptionHeight);
}

CDialog::CDialog(CWindow* window, CStage& stage, int charset, std::function<uint32_t()> clock)
    : m_window(window),
      m_stage(stage),
      m_charset(charset),
      m_clock(std::move(clock)),
      m_box(charset) {
    char id[64];
    // The overlay key comes from the object's address, so dialogs alive at the same time get
    // distinct keys among the stage's overlays.
    std::snprintf(id, sizeof id, "CDialog#%p", static_cast<void*>(this));
    m_overlayId = id;
}

// Undoes what open set up, so a dialog destroyed before finish leaves no hook, overlay or text
// input behind; the handler is not called here.
CDialog::~CDialog() {
    if (m_window) m_window->removeMessageHook(this);
    m_stage.GetOverlays().erase(m_overlayId);
    if (m_withTextBox) CImeContext::instance().stopTextInput();
}

CWidgetRect CDialog::okRect() const {
    // With Cancel, OK is centred in the left half and Cancel in the right; otherwise OK is centred
    // alone. Example: a client width of 240 puts OK at x 10 and Cancel at 130, or OK alone at 70;
    // the 30-high buttons end 10 above the bottom.
    const int half = m_clientWidth / 2;
    const int x = m_withCancel ? (half - kButtonWidth) / 2 : (m_clientWidth - kButtonWidth) / 2;
    return {x, m_clientHeight - 40, kButtonWidth, kButtonHeight};
}

CWidgetRect CDialog::cancelRect() const {
    if (!m_withCancel) return {};
    const int half = m_clientWidth / 2;
    return {half + (half - kButtonWidth) / 2, m_clientHeight - 40, kButtonWidth, kButtonHeight};
}

bool CDialog::open(const std::string& title, const std::string& message, bool withCancel,
                   bool withTextBox, ResultHandler handler) {
    // Each failure returns true before any dialog state is set, so the dialog stays closed, as
    // m_closed starts true.
    if (!m_window) return true;
    m_fonts = makeWidgetFonts(m_stage, m_charset, kDialogFace, kLineHeight);
    if (!m_fonts) return true;
    m_canvas =
        std::make_unique<CWidgetCanvas>(m_stage.GetSurfaceFactory(), m_stage.GetLayerFactory());
    if (!m_canvas->layer()) return true;
    m_title = title;
    m_lines = splitDialogMessage(message);
    m_withCancel = withCancel;
    m_withTextBox = withTextBox;
    m_handler = std::move(handler);
    int cw = 0, ch = 0;
    m_window->currentClientSize(cw, ch);
    clientSize(message, withTextBox, cw, ch, m_clientWidth, m_clientHeight);
    // Centred in the main window's client area, the caption above.
    m_left = (cw - m_clientWidth) / 2;
    // m_top is the client area's top; adding kCaptionHeight before halving centres caption and
    // client together, putting the caption's top at (ch − height − 30) / 2.
    m_top = (ch - m_clientHeight + kCaptionHeight) / 2;
    // The open time lets an Enter within kEnterDelay ms of opening be ignored.
    m_opened = m_clock ? m_clock() : 0;
    m_closed = false;
    m_focus = withTextBox ? kFocusBox : kFocusOk;
    // The hook returns handleMessage's answer: false consumes the message, true lets the window go
    // on with it.
    m_window->addMessageHook(
        this, [this](SDL_Window*, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            result = 0;
            return handleMessage(message, wParam, lParam);
        });
    m_stage.GetOverlays()[m_overlayId] = {m_canvas->layer(), true};
    redraw();
    return false;
}

void CDialog::toLocal(LPARAM lParam, int& x, int& y) const {
    // The low and high words of lParam are signed 16-bit client coordinates of the main window;
    // subtracting m_left and m_top makes them relative to the dialog's client area.
    x = static_cast<int16_t>(lowWord(static_cast<uintptr_t>(lParam))) - m_left;
    y = static_cast<int16_t>(highWord(static_cast<uintptr_t>(lParam))) - m_top;
}

void CDialog::nextFocus(bool back) {
    // Stepping back adds count − 1 so the modulo never sees a negative. Example: with Cancel, back
    // from OK gives (1 + 2) % 3 = 0, the box; forward from Cancel wraps to 0. Without Cancel only
    // box and OK alternate.
    const int count = m_withCancel ? 3 : 2;
    m_focus = (m_focus + (back ? count - 1 : 1)) % count;
}

void CDialog::finish(int result) {
    // Teardown runs before the handler, so no message reaches the dialog once its result has been
    // given.
    if (m_closed) return;
    m_closed = true;
    if (m_window) m_window->removeMessageHook(this);
    m_stage.GetOverlays().erase(m_overlayId);
    if (m_withTextBox) CImeContext::instance().stopTextInput();
    if (m_handler) m_handler(result, m_box.text());
}

bool CDialog::handleMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    // After finish every message passes through to the window.
    if (m_closed) return true;
    const bool inBox = m_withTextBox && m_focus == kFocusBox;
    switch (message) {
        case WM_CHAR:
            switch (wParam) {
                case VK_TAB:
                    // Shift+Tab is recognised through m_shift, which the key-down and key-up
                    // messages below keep.
                    nextFocus(m_shift);
                    break;
                case VK_RETURN: {
                    const uint32_t now = m_clock ? m_clock() : 0;
                    // Unsigned subtraction keeps the elapsed time right across a wrap of the
                    // 32-bit clock; an early Enter is consumed and ignored.
                    if (now - m_opened > kEnterDelay) {
                        finish(1);
                        return false;
                    }
                    break;
                }
                case VK_ESCAPE:
                    finish(0);
                    return false;
                default:
                    if (inBox) m_box.typeCharacter(static_cast<uint32_t>(wParam));
                    break;
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_SHIFT) m_shift = true;
            if (inBox) {
                m_box.keyDown(static_cast<int>(wParam));
            } else if (wParam == VK_SPACE && m_focus != kFocusBox) {
                finish(m_focus == kFocusOk ? 1 : 0);
                return false;
            }
            break;
        case WM_KEYUP:
            if (wParam == VK_SHIFT) m_shift = false;
            // Key-ups reach the edit box whatever has the focus, so its Shift and Ctrl state
            // cannot stay stuck after the focus moves away.
            m_box.keyUp(static_cast<int>(wParam));
            return false;
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_ENDCOMPOSITION:
            // Composition messages outside the box are consumed without a redraw; the end of a
            // composition clears what the box shows.
            if (!inBox) return false;
            m_box.compositionChanged(
                message == WM_IME_ENDCOMPOSITION ? "" : CImeContext::instance().composition());
            break;
        case WM_LBUTTONDOWN: {
            int x, y;
            toLocal(lParam, x, y);
            // Only a release over the same button the press landed on finishes (see WM_LBUTTONUP),
            // so moving off a button before releasing cancels it. Clicking the box area focuses it
            // even in a message dialog, but only an edit box gets its caret placed.
            m_pressed = -1;
            if (okRect().contains(x, y)) {
                m_pressed = m_focus = kFocusOk;
            } else if (m_withCancel && cancelRect().contains(x, y)) {
                m_pressed = m_focus = kFocusCancel;
            } else if (boxRect().contains(x, y)) {
                m_focus = kFocusBox;
                if (m_withTextBox) m_box.mouseDown(x - boxRect().x);
            }
            break;
        }
        case WM_MOUSEMOVE:
            // Moves matter only while the edit box is selecting with the button held.
            if (!m_box.dragging()) return false;
            {
                int x, y;
                toLocal(lParam, x, y);
                m_box.mouseMove(x - boxRect().x);
            }
            break;
        case WM_LBUTTONUP: {
            int x, y;
            toLocal(lParam, x, y);
            // The release always ends the edit box's drag and the pressed state, wherever it
            // happens.
            m_box.mouseUp();
            const int pressed = m_pressed;
            m_pressed = -1;
            if (pressed == kFocusOk && okRect().contains(x, y)) {
                finish(1);
                return false;
            }
            if (pressed == kFocusCancel && cancelRect().contains(x, y)) {
                finish(0);
                return false;
            }
            break;
        }
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return false;  // modal: nothing reaches the game
        default:
            return true;
    }
    // Every message handled above without an early return repaints the whole dialog.
    redraw();
    return false;
}

void CDialog::redraw() {
    // The canvas is the client area plus the caption on top and a one-pixel border left, right and
    // bottom.
    const int width = m_clientWidth + 2;
    const int height = m_clientHeight + kCaptionHeight + 1;
    if (!m_canvas || !m_canvas->begin(width, height)) return;
    CWidgetCanvas& c = *m_canvas;
    CFontRenderer& fonts = *m_fonts;
    c.fill(0, 0, width, height, kBody);
    c.fill(0, 0, width, kCaptionHeight, kCaption);
    c.frame(0, 0, width, height, kBorder);
    const int textOffset = (kCaptionHeight - kLineHeight) / 2;
    c.text(fonts, 8, textOffset, m_title, 0xFFFFFF, {1, 1, width - 2, kCaptionHeight - 2});

    // The client area starts below the caption, one pixel in from the border.
    const int ox = 1, oy = kCaptionHeight;
    CWidgetRect box = boxRect();
    box.x += ox;
    box.y += oy;
    if (m_withTextBox) {
        // paint returns the caret's x on the canvas; the canvas lies at m_left − ox, so m_left +
        // caret − ox is the caret in the main window's client area, where the input method is
        // asked to show its window, at every redraw.
        const int caret = m_box.paint(c, fonts, box, m_focus == kFocusBox,
                                      box.y + (box.height - kLineHeight) / 2);
        const int caretClient = m_left + caret - ox;
        CImeContext::instance().startTextInput(caretClient, m_top + boxRect().y, 1, kLineHeight);
    } else {
        // Lines are 20 pixels apart and clipped to the box, so those beyond its height are cut.
        c.fill(box.x, box.y, box.width, box.height, 0xFFFFFFFF);
        for (size_t i = 0; i < m_lines.size(); ++i)
            c.text(fonts, box.x + 2, box.y + int(i) * kLineHeight, m_lines[i], 0x000000, box);
    }
    c.frame(box.x - 1, box.y - 1, box.width + 2, box.height + 2,
            m_focus == kFocusBox ? kFocusBorder : kButtonBorder);

    // Each button is shifted into canvas coordinates, its fill showing the pressed state, its
    // frame the focus, its label centred by measured width.
    auto button = [&](CWidgetRect r, const char* label, int which) {
        r.x += ox;
        r.y += oy;
        c.fill(r.x, r.y, r.width, r.height, m_pressed == which ? kPressed : kButton);
        c.frame(r.x, r.y, r.width, r.height, m_focus == which ? kFocusBorder : kButtonBorder);
        const int w = measureText(fonts, label);
        c.text(fonts, r.x + (r.width - w) / 2, r.y + (r.height - kLineHeight) / 2, label, 0x000000,
               r);
    };
    button(okRect(), "OK", kFocusOk);
    if (m_withCancel) button(cancelRect(), "Cancel", kFocusCancel);
    c.end();
    // Placing the layer last puts canvas point (1, kCaptionHeight) on (m_left, m_top) of the
    // window, which toLocal relies on.
    m_canvas->layer()->SetLeft(m_left - ox);
    m_canvas->layer()->SetTop(m_top - oy);
}

}  // namespace vantrel
