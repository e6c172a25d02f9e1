/*
 * Keeps the single process-wide input-method state and turns each change to it into posted window
 * messages. compose and setCandidates compare the old emptiness with the new one to choose between
 * start, change and end notifications, and commit ends any running composition before it posts
 * characters. startTextInput and stopTextInput drive SDL's text input; without a display only the
 * flags and state change. The clipboard falls back to a process-local string, and the UTF-8
 * encoder and decoder that commit relies on sit here too.
 */
#include "platform/ime_context.h"

#include <SDL.h>

#include "platform/video_system.h"
#include "platform/window_messages.h"

namespace vantrel {

CImeContext& CImeContext::instance() {
    static CImeContext context;
    return context;
}

void CImeContext::compose(CWindow* window, const std::string& text, int cursor) {
    // Whether a composition was already running decides the messages. Example: going from "" to
    // "ka" posts STARTCOMPOSITION and then COMPOSITION; going from "ka" to "" posts only
    // ENDCOMPOSITION.
    const bool was = !m_composition.empty();
    m_composition = text;
    // A negative cursor is clamped to 0, and an empty text forces the cursor to 0 as well.
    m_cursor = cursor < 0 ? 0 : cursor;
    if (text.empty()) {
        m_cursor = 0;
        // Emptying a composition that was already empty posts nothing.
        if (was) postMessage(window, WM_IME_ENDCOMPOSITION);
        return;
    }
    if (!was) postMessage(window, WM_IME_STARTCOMPOSITION);
    postMessage(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
}

void CImeContext::commit(CWindow* window, const std::string& text) {
    // Ending the composition first makes ENDCOMPOSITION arrive before the committed characters.
    if (!m_composition.empty()) compose(window, "", 0);
    // Each decoded code point becomes one WM_CHAR; a malformed byte is sent as its own byte value.
    for (uint32_t c : utf8CodePoints(text)) postMessage(window, WM_CHAR, c);
}

void CImeContext::setCandidates(CWindow* window, std::vector<std::string> candidates,
                                int selected) {
    const bool was = !m_candidates.empty();
    m_candidates = std::move(candidates);
    m_selected = selected;
    if (m_candidates.empty()) {
        m_selected = 0;
        // An empty list posts IMN_CLOSECANDIDATE only when a list was shown before, and the
        // selection goes back to 0.
        if (was) postMessage(window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE);
        return;
    }
    // A non-empty list posts IMN_OPENCANDIDATE the first time and IMN_CHANGECANDIDATE when a list
    // was already shown.
    postMessage(window, WM_IME_NOTIFY, was ? IMN_CHANGECANDIDATE : IMN_OPENCANDIDATE);
}

void CImeContext::setOpen(CWindow* window, bool open) {
    m_open = open;
    // This is posted even when the status does not change.
    postMessage(window, WM_IME_NOTIFY, IMN_SETOPENSTATUS);
}

void CImeContext::startTextInput(int x, int y, int width, int height) {
    m_active = true;
    // m_active is set before this check, so headless runs still report text input as active.
    if (!CVideoSystem::hasDisplay()) return;
    // Compositions longer than a short event's 32 bytes (ten Japanese
    // characters) come whole in extended events instead of cut.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_Rect rect{x, y, width, height};
    SDL_SetTextInputRect(&rect);
    // SDL's text input is started only once; a later call just moves the text rectangle.
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void CImeContext::stopTextInput() {
    m_active = false;
    // Stopping drops the composition and candidates without posting any end or close message.
    reset();
    if (CVideoSystem::hasDisplay() && SDL_IsTextInputActive()) SDL_StopTextInput();
}

void CImeContext::reset() {
    m_composition.clear();
    m_cursor = 0;
    m_candidates.clear();
    m_selected = 0;
}

namespace {
std::string& processClipboard() {
    static std::string text;
    return text;
}
}  // namespace

std::string clipboardText() {
    // Without a display, reads and writes use the process string, so the text does not outlive the
    // process.
    if (!CVideoSystem::hasDisplay()) return processClipboard();
    char* text = SDL_GetClipboardText();
    // SDL may return null; its buffer is copied and then freed.
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

void setClipboardText(const std::string& text) {
    if (!CVideoSystem::hasDisplay()) {
        processClipboard() = text;
        return;
    }
    SDL_SetClipboardText(text.c_str());
}

void appendUtf8(std::string& out, uint32_t c) {
    // Example: 0xE9 is below 0x800, so it gives 0xC0|(0xE9>>6)=0xC3 and then
    // 0x80|(0xE9&0x3F)=0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Surrogate code points append nothing.
        if (c >= 0xD800 && c <= 0xDFFF) return;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::vector<uint32_t> utf8CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The number of trail bytes comes from the lead byte's high bits: 110xxxxx gives 1,
        // 1110xxxx gives 2 and 11110xxx gives 3. A stray continuation byte or 0xF8 and above gives
        // -1.
        int trail = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // A lead byte whose trail bytes would run past the end is emitted alone as its byte value.
        if (trail < 0 || i + trail >= text.size()) {
            out.push_back(b);
            ++i;
            continue;
        }
        // This keeps the lead byte's payload bits, masking with 0x1F, 0x0F or 0x07. Example: for
        // C3 A9, (0xC3&0x1F)=3, then (3<<6)|0x29=0xE9.
        uint32_t c = trail == 0 ? b : (b & (0x3F >> trail));
        bool ok = true;
        for (int k = 1; k <= trail; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        // On a bad continuation byte only the lead byte is consumed; the bytes after it are
        // decoded on their own.
        if (!ok) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += trail + 1;
    }
    return out;
}

}  // namespace vantrel
