/*
 * Runs a line of text entry drawn through a CLinkableTextRenderer. begin hooks the window's
 * messages and starts text input; typed characters and the input method's results are appended to
 * m_text in the scenario character set, while the composition and candidate list are kept beside
 * it. redraw rebuilds the renderer's whole contents from these and reports the text through
 * m_change. Enter reports the text once more, marks the entry finished so later redraws do
 * nothing, and calls m_enter; end unhooks and drops the renderer.
 */
#include "widget/ime.h"

#include "platform/ime_context.h"
#include "platform/virtual_key.h"
#include "platform/window.h"
#include "text/layout/linkable_text_renderer.h"
#include "widget/edit_box.h"
#include "widget/widget_canvas.h"

namespace vantrel {

CIme::~CIme() {
    end();
}

void CIme::begin(CLinkableTextRenderer* renderer, const std::string& text) {
    // Ending first keeps a second begin from adding a second hook.
    end();
    m_finished = false;
    m_composition.clear();
    m_candidates.clear();
    m_selected = 0;
    m_renderer = renderer;
    m_text = text;
    if (m_window) {
        m_window->addMessageHook(this, [this](SDL_Window*, uint32_t message, WPARAM wParam,
                                              LPARAM lParam, LRESULT& result) {
            return handleMessage(m_window, message, wParam, lParam, result);
        });
        m_hooked = true;
    }
    // The input method starts closed: typed characters go straight in.
    m_imeOpen = false;
    CImeContext::instance().reset();
    CImeContext::instance().startTextInput(0, 0, 1, 1);
    redraw();
}

void CIme::end() {
    if (m_hooked && m_window) m_window->removeMessageHook(this);
    // Text input is stopped only when begin hooked the window, so a later end, as the destructor
    // calls, does not stop it again.
    if (m_hooked) CImeContext::instance().stopTextInput();
    m_hooked = false;
    m_renderer = nullptr;
}

void CIme::readCandidates() {
    const auto& context = CImeContext::instance();
    m_candidates.clear();
    for (const auto& candidate : context.candidates())
        m_candidates.push_back(widgetTextFromUtf8(candidate, m_charset));
    m_selected = context.selectedCandidate();
    // The highlighted candidate replaces the composition, so the underlined text shows what would
    // be chosen; an out-of-range index leaves it as it was.
    if (m_selected >= 0 && size_t(m_selected) < m_candidates.size())
        m_composition = m_candidates[size_t(m_selected)];
}

bool CIme::handleMessage(CWindow*, uint32_t message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result) {
    result = 0;
    // Without a renderer every message passes through; the ones handled below are all consumed.
    if (!m_renderer) return true;
    switch (message) {
        case WM_IME_STARTCOMPOSITION:
            m_composition.clear();
            m_candidates.clear();
            return false;
        case WM_IME_ENDCOMPOSITION:
            m_composition.clear();
            m_candidates.clear();
            redraw();
            return false;
        case WM_IME_COMPOSITION:
            // The result is checked first, so a message carrying both a result and a composition
            // appends the result and clears the composition.
            if (lParam & GCS_RESULTSTR) {
                m_text += widgetTextFromUtf8(CImeContext::instance().composition(), m_charset);
                m_composition.clear();
                m_candidates.clear();
            } else if (lParam & GCS_COMPSTR) {
                m_composition =
                    widgetTextFromUtf8(CImeContext::instance().composition(), m_charset);
            }
            redraw();
            return false;
        case WM_IME_NOTIFY:
            switch (wParam) {
                case IMN_OPENCANDIDATE:
                case IMN_CHANGECANDIDATE:
                    readCandidates();
                    redraw();
                    break;
                case IMN_CLOSECANDIDATE:
                    m_candidates.clear();
                    break;
                case IMN_SETOPENSTATUS:
                    // The open state is followed by toggling at each notice, starting closed at
                    // every begin.
                    m_imeOpen = !m_imeOpen;
                    break;
                default:
                    break;
            }
            return false;
        case WM_CHAR: {
            const auto code = static_cast<uint32_t>(wParam);
            if (code == VK_BACK) {
                // The last whole character goes.
                size_t last = 0;
                // Walking with characterLength finds where the last whole character begins.
                // Example: a one-byte then a two-byte character start at 0 and 1, so erase(1)
                // leaves the first; an empty text erases nothing.
                for (size_t at = 0; at < m_text.size();
                     at += characterLength(m_text, at, m_charset))
                    last = at;
                m_text.erase(last);
                redraw();
            } else if (code == VK_RETURN) {
                // Enter reports the text before marking the entry finished and calls m_enter last;
                // no redraw follows.
                if (m_change) m_change(m_text);
                m_finished = true;
                if (m_enter) m_enter();
            } else if (code >= 0x20 && code != 0x7F && !m_imeOpen) {
                std::string utf8;
                appendUtf8(utf8, code);
                m_text += widgetTextFromUtf8(utf8, m_charset);
                redraw();
            }
            return false;
        }
        default:
            return true;
    }
}

void CIme::redraw() {
    // After Enter the renderer keeps what it last showed.
    if (!m_renderer || m_finished) return;
    // The text is reported at every redraw, not only when it changed.
    if (m_change) m_change(m_text);
    m_renderer->clear();
    m_renderer->addText(m_text);
    if (!m_composition.empty()) {
        // The composition is underlined by switching the renderer's property for it alone, then
        // restoring the saved one.
        const CProperty saved = m_renderer->getProperty();
        CProperty underlined = saved;
        underlined.style |= CProperty::STYLE_UNDERLINE;
        m_renderer->setProperty(underlined);
        m_renderer->addText(m_composition);
        m_renderer->setProperty(saved);
    }
    // An underscore marks the insertion point; while candidates are listed it gives way to a new
    // line of them, the selected one in brackets.
    if (m_candidates.empty()) {
        m_renderer->addText("_");
    } else {
        m_renderer->newLine();
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            if (int(i) == m_selected)
                m_renderer->addText("[" + m_candidates[i] + "] ");
            else
                m_renderer->addText(m_candidates[i] + " ");
        }
    }
    // Typed text shows at once, without the layer's display tweens.
    m_renderer->finishShow();
}

}  // namespace vantrel
