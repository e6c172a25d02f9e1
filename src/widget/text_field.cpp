/*
 * Joins a CEditBox to the main window and the stage. show builds fonts sized to the field height
 * and a CWidgetCanvas whose layer becomes a stage overlay, then installs a message hook. The hook
 * hands key, character, input-method and mouse messages to the box; a handled or changed result
 * repaints the field, and a change also calls the change handler. redraw also places the input
 * method's text-input area next to the caret in window coordinates. The destructor removes the
 * hook and the overlay, and it stops text input if the field was shown.
 */
#include "widget/text_field.h"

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
// The face the field's text is drawn in (a fixed-pitch Gothic face).
const char* const kFieldFace = "ＭＳ ゴシック";
}  // namespace

CTextField::CTextField(CWindow* window, CStage& stage, int charset, std::function<uint32_t()> clock)
    : m_window(window),
      m_stage(stage),
      m_charset(charset),
      m_clock(std::move(clock)),
      m_box(charset) {
    char id[64];
    // The object's address keeps the overlay key distinct for each field alive at the same time.
    std::snprintf(id, sizeof id, "VantrelTextField#%p", static_cast<void*>(this));
    m_overlayId = id;
}

CTextField::~CTextField() {
    if (m_window) m_window->removeMessageHook(this);
    m_stage.GetOverlays().erase(m_overlayId);
    if (m_shown) CImeContext::instance().stopTextInput();
}

bool CTextField::show(int x, int y, int width, int height, const std::string& text) {
    // True means failure here, so a zero size or a missing window shows nothing.
    if (!m_window || width <= 0 || height <= 0) return true;
    // Fonts are rebuilt only on the first show or when the height changes. A failed build returns
    // failure and leaves the previous fonts in place.
    if (!m_shown || height != m_height) {
        auto fonts = makeWidgetFonts(m_stage, m_charset, kFieldFace, height);
        if (!fonts) return true;
        m_fonts = fonts;
    }
    if (!m_shown) {
        m_canvas =
            std::make_unique<CWidgetCanvas>(m_stage.GetSurfaceFactory(), m_stage.GetLayerFactory());
        if (!m_canvas->layer()) return true;
        // Start time for the Enter delay. Without a clock both this and `now` are 0, so 0 - 0 >
        // kEnterDelay is false and Enter never reaches the enter handler.
        m_created = m_clock ? m_clock() : 0;
        m_window->addMessageHook(this, [this](SDL_Window*, uint32_t message, WPARAM wParam,
                                              LPARAM lParam, LRESULT& result) {
            result = 0;
            // The hook reports 0 as the message result and returns false when the field took the
            // message.
            return handleMessage(message, wParam, lParam);
        });
        m_stage.GetOverlays()[m_overlayId] = {m_canvas->layer(), false};
        m_shown = true;
    }
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_canvas->layer()->SetLeft(x);
    m_canvas->layer()->SetTop(y);
    // An empty `text` keeps the current text, so calling show again only moves or resizes the
    // field.
    if (!text.empty()) m_box.edit().setText(text);
    redraw();
    return false;
}

void CTextField::toLocal(LPARAM lParam, int& x, int& y) const {
    const float scale = m_stage.GetScreenScale() > 0 ? m_stage.GetScreenScale() : 1.0f;
    // lParam packs client coordinates as signed 16-bit words, so the int16_t casts keep positions
    // left of or above the client area negative.
    const int cx = static_cast<int16_t>(lowWord(static_cast<uintptr_t>(lParam)));
    const int cy = static_cast<int16_t>(highWord(static_cast<uintptr_t>(lParam)));
    // Removes the letterbox offset and scale, then the field origin. With scale 2, offset 40, cx
    // 240 and m_x 50 this gives (240-40)/2-50 = 50.
    x = static_cast<int>((cx - m_stage.GetOffsetX()) / scale) - m_x;
    y = static_cast<int>((cy - m_stage.GetOffsetY()) / scale) - m_y;
}

void CTextField::changed() {
    if (m_change) m_change(m_box.text());
}

bool CTextField::handleMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
    CEditBox::Result result = CEditBox::kIgnored;
    switch (message) {
        case WM_CHAR:
            if (wParam == VK_RETURN) {
                changed();
                const uint32_t now = m_clock ? m_clock() : 0;
                // The unsigned subtraction still gives the elapsed time if the clock wraps past
                // zero between show and Enter.
                if (now - m_created > kEnterDelay && m_enter) m_enter();
                return false;  // the field may be gone now
            }
            result = m_box.typeCharacter(static_cast<uint32_t>(wParam));
            break;
        case WM_KEYDOWN:
            result = m_box.keyDown(static_cast<int>(wParam));
            break;
        case WM_KEYUP:
            m_box.keyUp(static_cast<int>(wParam));
            return true;
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_ENDCOMPOSITION:
            result = m_box.compositionChanged(
                message == WM_IME_ENDCOMPOSITION ? "" : CImeContext::instance().composition());
            break;
        case WM_LBUTTONDOWN: {
            int x, y;
            toLocal(lParam, x, y);
            // Clicks outside the field are left to the window and start no drag.
            if (x < 0 || y < 0 || x >= m_width || y >= m_height) return true;
            m_box.mouseDown(x);
            result = CEditBox::kHandled;
            break;
        }
        case WM_MOUSEMOVE:
            // A move only matters during a drag that started with a click inside the field.
            if (!m_box.dragging()) return true;
            {
                int x, y;
                toLocal(lParam, x, y);
                m_box.mouseMove(x);
            }
            result = CEditBox::kHandled;
            break;
        case WM_LBUTTONUP:
            m_box.mouseUp();
            return true;
        default:
            return true;
    }
    if (result == CEditBox::kIgnored) return true;
    redraw();
    if (result == CEditBox::kChanged) changed();
    return false;
}

void CTextField::redraw() {
    if (!m_canvas || !m_fonts || !m_canvas->begin(m_width, m_height)) return;
    const int textTop = 0;
    m_box.paint(*m_canvas, *m_fonts, {0, 0, m_width, m_height}, true, textTop);
    m_canvas->end();
    // The input method's own window (where it has one) goes beside the caret.
    const float scale = m_stage.GetScreenScale() > 0 ? m_stage.GetScreenScale() : 1.0f;
    // This is the inverse of toLocal: with m_x 50, caret at 10, scale 2 and offset 40 the window x
    // is (50+10)*2+40 = 160.
    const int caretX = static_cast<int>((m_x + m_box.caretX()) * scale + m_stage.GetOffsetX());
    const int top = static_cast<int>(m_y * scale + m_stage.GetOffsetY());
    CImeContext::instance().startTextInput(caretX, top, 1, static_cast<int>(m_height * scale));
}

}  // namespace vantrel
