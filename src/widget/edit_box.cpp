/*
 * Implements a single-line edit box over CTextEdit, converting text between UTF-8 and the scenario
 * character set. The key, character, composition and mouse methods change the CTextEdit or the
 * composition; paint lays out the pen position of every boundary, scrolls so the caret stays
 * visible, and draws selection, text, composition and caret. offsetAt maps a mouse x back to a
 * boundary using the positions from the last paint, so until a paint has run a click lands on
 * offset 0.
 */
#include "widget/edit_box.h"

#include <algorithm>

#include "base/charset.h"
#include "base/text_encoding.h"
#include "platform/ime_context.h"
#include "platform/virtual_key.h"
#include "text/font_renderer.h"

namespace vantrel {

std::string widgetTextFromUtf8(const std::string& utf8, int charset) {
    // Any other set converts to EUC-JP when it is kEucJp and to CP932 otherwise.
    if (charset == kUtf8) return utf8;
    // One character at a time, so one the target set lacks costs only itself.
    std::string out;
    for (uint32_t code : utf8CodePoints(utf8)) {
        std::string one;
        appendUtf8(one, code);
        out += convertEncodingSkippingErrors(charset == kEucJp ? "EUC-JP" : "CP932", "UTF-8", one);
    }
    return out;
}

std::string widgetTextToUtf8(const std::string& text, int charset) {
    return scenarioTextToUtf8(text, charset);
}

CEditBox::Result CEditBox::typeCharacter(uint32_t code) {
    // Backspace reports a change only when something was deleted; other control characters and DEL
    // return kIgnored for the caller.
    if (code == VK_BACK) return m_edit.backspace() ? kChanged : kHandled;
    if (code < 0x20 || code == 0x7F) return kIgnored;
    std::string utf8;
    appendUtf8(utf8, code);
    const std::string text = widgetTextFromUtf8(utf8, m_charset);
    // A character the scenario set lacks converts to nothing and is swallowed.
    if (text.empty()) return kHandled;
    return m_edit.insert(text) ? kChanged : kHandled;
}

CEditBox::Result CEditBox::keyDown(int code) {
    switch (code) {
        case VK_SHIFT:
            m_shift = true;
            return kHandled;
        case VK_CONTROL:
            m_control = true;
            return kHandled;
        case VK_LEFT:
            m_edit.left(m_shift);
            return kHandled;
        case VK_RIGHT:
            m_edit.right(m_shift);
            return kHandled;
        case VK_HOME:
            m_edit.home(m_shift);
            return kHandled;
        case VK_END:
            m_edit.end(m_shift);
            return kHandled;
        case VK_DELETE:
            return m_edit.deleteForward() ? kChanged : kHandled;
        default:
            break;
    }
    // Navigation and Delete work with or without Ctrl; the shortcuts below only while Ctrl is
    // held, with uppercase letters as key codes.
    if (!m_control) return kIgnored;
    switch (code) {
        case 'A':
            m_edit.selectAll();
            return kHandled;
        case 'C':
            if (m_edit.hasSelection())
                setClipboardText(widgetTextToUtf8(m_edit.selectedText(), m_charset));
            return kHandled;
        case 'X':
            if (!m_edit.hasSelection()) return kHandled;
            setClipboardText(widgetTextToUtf8(m_edit.selectedText(), m_charset));
            // Cut copies the selection as UTF-8, then removes it by inserting an empty string over
            // it.
            m_edit.insert("");
            return kChanged;
        case 'V': {
            // One line: a pasted text ends at its first line break.
            std::string pasted = clipboardText();
            // With no line break find_first_of gives npos and substr keeps the whole text; whether
            // the paste changed anything is judged by comparing the text before and after.
            pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
            const std::string before = m_edit.text();
            m_edit.insert(widgetTextFromUtf8(pasted, m_charset));
            return m_edit.text() != before ? kChanged : kHandled;
        }
        default:
            return kIgnored;
    }
}

void CEditBox::keyUp(int code) {
    if (code == VK_SHIFT) m_shift = false;
    if (code == VK_CONTROL) m_control = false;
}

CEditBox::Result CEditBox::compositionChanged(const std::string& utf8) {
    // The composition is only stored; it appears at the next paint.
    m_composition = widgetTextFromUtf8(utf8, m_charset);
    return kHandled;
}

size_t CEditBox::offsetAt(int x) const {
    // The nearest boundary to the pointer.
    size_t best = 0;
    // Positions are unscrolled, so m_scroll is subtracted; on a tie the earlier boundary wins.
    // Example: positions 0, 8, 16 and x 11 give distances 11, 3, 5, so the second boundary.
    int bestDistance = -1;
    for (size_t i = 0; i < m_positions.size(); ++i) {
        const int d = std::abs(m_positions[i] - m_scroll - x);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = m_offsets[i];
        }
    }
    return best;
}

void CEditBox::mouseDown(int x) {
    // With Shift held the selection extends from the old caret; a drag then extends it from here
    // through mouseMove.
    m_edit.setCaret(offsetAt(x), m_shift);
    m_dragging = true;
}

void CEditBox::mouseMove(int x) {
    if (m_dragging) m_edit.setCaret(offsetAt(x), true);
}

int CEditBox::paint(CWidgetCanvas& canvas, CFontRenderer& fonts, const CWidgetRect& rect,
                    bool focused, int textTop) {
    constexpr uint32_t kBackground = 0xFFFFFFFF;
    constexpr uint32_t kText = 0x000000;
    constexpr uint32_t kSelection = 0xFF3399FF;
    constexpr uint32_t kSelectedText = 0xFFFFFF;
    canvas.fill(rect.x, rect.y, rect.width, rect.height, kBackground);

    // Pen positions of every boundary, unscrolled; the composition sits at
    // the caret and pushes the rest of the text to the right.
    const std::string& text = m_edit.text();
    // m_positions[i] sums the widths of the pieces between boundaries, each measured alone as it
    // is drawn below.
    m_offsets = m_edit.boundaries();
    m_positions.assign(m_offsets.size(), 0);
    for (size_t i = 1; i < m_offsets.size(); ++i)
        m_positions[i] =
            m_positions[i - 1] +
            measureText(fonts, text.substr(m_offsets[i - 1], m_offsets[i] - m_offsets[i - 1]));
    const size_t caretIndex =
        size_t(std::find(m_offsets.begin(), m_offsets.end(), m_edit.caret()) - m_offsets.begin());
    // A caret not found among the boundaries counts as position 0.
    const int caret = caretIndex < m_positions.size() ? m_positions[caretIndex] : 0;
    const int compositionWidth = m_composition.empty() ? 0 : measureText(fonts, m_composition);
    int caretPen = caret + compositionWidth;

    // Scroll so that the caret stays inside (automatic horizontal scrolling).
    const int inner = std::max(rect.width - 2, 1);
    // Example: a box 100 wide (inner 98) with caretPen 130 and no scroll scrolls to 32. The next
    // test, applied after, keeps the composition's start visible when the composition alone is
    // wider than the box; the last clamps at 0.
    if (caretPen - m_scroll > inner) m_scroll = caretPen - inner;
    if (caret - m_scroll < 0) m_scroll = caret;
    if (m_scroll < 0) m_scroll = 0;

    const int origin = rect.x + 1 - m_scroll;
    // Boundaries at or after the caret are pushed right by the composition's width; those before
    // it stay.
    auto penOf = [&](size_t index) {
        const int p = m_positions[index];
        return m_offsets[index] >= m_edit.caret() ? p + compositionWidth : p;
    };
    // The selection's background, then the text in pieces: before the caret,
    // the composition, after it; selected characters in white.
    if (m_edit.hasSelection()) {
        auto find = [&](size_t offset) {
            return size_t(std::find(m_offsets.begin(), m_offsets.end(), offset) -
                          m_offsets.begin());
        };
        const int x0 = penOf(find(m_edit.selectionStart()));
        const int x1 = penOf(find(m_edit.selectionEnd()));
        canvas.fill(origin + x0, rect.y + 1, x1 - x0, rect.height - 2, kSelection);
    }
    for (size_t i = 0; i + 1 < m_offsets.size(); ++i) {
        const size_t at = m_offsets[i];
        // A piece counts as selected when its first byte lies in the selection's half-open range.
        const bool selected = at >= m_edit.selectionStart() && at < m_edit.selectionEnd();
        canvas.text(fonts, origin + penOf(i), textTop, text.substr(at, m_offsets[i + 1] - at),
                    selected ? kSelectedText : kText, rect);
    }
    if (!m_composition.empty()) {
        const int x = origin + caret;
        canvas.text(fonts, x, textTop, m_composition, kText, rect);
        // The underline sits at the font size below the text's top but no lower than two pixels
        // above the box's bottom, and starts no further left than the box.
        const int underline = std::min(rect.y + rect.height - 2, textTop + fonts.getSize());
        canvas.fill(std::max(x, rect.x), underline, compositionWidth, 1, 0xFF000000);
    }
    // m_caretX is relative to the box; the caret line is drawn only when focused and not past the
    // inner width, while the canvas x is returned either way.
    m_caretX = origin + caretPen - rect.x;
    if (focused && caretPen - m_scroll <= inner)
        canvas.fill(origin + caretPen, rect.y + 2, 1, rect.height - 4, 0xFF000000);
    return origin + caretPen;
}

}  // namespace vantrel
