/*
 * Edits a byte string in the scenario character set while keeping the caret and anchor on
 * character boundaries that characterLength finds by stepping from each lead byte. Every change to
 * the text goes through insert or eraseSelection, and both collapse the selection onto a single
 * offset. Caret movement calls previous and next, and previous walks forward from offset 0 because
 * boundaries are only found by stepping from the start.
 */
#include "widget/text_edit.h"

#include "widget/widget_canvas.h"

namespace vantrel {

// Clearing first leaves no selection, so insert only adds the limit-cut text and leaves caret and
// anchor at its end.
void CTextEdit::setText(const std::string& text) {
    m_text.clear();
    m_caret = m_anchor = 0;
    insert(text);
}

std::string CTextEdit::selectedText() const {
    return m_text.substr(selectionStart(), selectionEnd() - selectionStart());
}

std::vector<size_t> CTextEdit::boundaries() const {
    std::vector<size_t> out{0};
    // characterLength caps each step at the bytes left, so a lead byte cut off at the end still
    // makes m_text.size() the last boundary.
    for (size_t at = 0; at < m_text.size();) {
        at += characterLength(m_text, at, m_charset);
        out.push_back(at);
    }
    return out;
}

size_t CTextEdit::previous(size_t at) const {
    size_t last = 0;
    // Yields the last boundary strictly before `at`: with boundaries 0, 2, 3 and `at` 3 the loop
    // ends at b=3 with last=2, and with `at` 0 it gives 0.
    for (size_t b = 0; b < at && b < m_text.size();) {
        last = b;
        b += characterLength(m_text, b, m_charset);
    }
    return last;
}

size_t CTextEdit::next(size_t at) const {
    return at >= m_text.size() ? m_text.size() : at + characterLength(m_text, at, m_charset);
}

bool CTextEdit::eraseSelection() {
    if (!hasSelection()) return false;
    const size_t start = selectionStart();
    m_text.erase(start, selectionEnd() - start);
    m_caret = m_anchor = start;
    return true;
}

bool CTextEdit::insert(const std::string& text) {
    bool changed = eraseSelection();
    // Whole characters only, as many as the limit leaves room for.
    size_t take = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = characterLength(text, at, m_charset);
        // The size counts the bytes already taken plus the next character, after any selection was
        // erased. With limit 10, 8 bytes held and a two-byte then a one-byte character, 8+0+2
        // fits, 8+2+1 does not, so take is 2.
        if (m_text.size() + at + length > m_limit) break;
        at += length;
        take = at;
    }
    // When nothing fits, the result only says whether a selection was erased.
    if (take == 0) return changed;
    m_text.insert(m_caret, text, 0, take);
    m_caret += take;
    m_anchor = m_caret;
    return true;
}

bool CTextEdit::backspace() {
    if (eraseSelection()) return true;
    if (m_caret == 0) return false;
    const size_t start = previous(m_caret);
    m_text.erase(start, m_caret - start);
    m_caret = m_anchor = start;
    return true;
}

bool CTextEdit::deleteForward() {
    if (eraseSelection()) return true;
    if (m_caret >= m_text.size()) return false;
    // With no selection the anchor already equals the caret, which stays on the same boundary.
    m_text.erase(m_caret, next(m_caret) - m_caret);
    return true;
}

void CTextEdit::left(bool extend) {
    // Without `extend`, a selection collapses onto its left end instead of also moving one
    // character.
    if (hasSelection() && !extend)
        m_caret = selectionStart();
    else
        m_caret = previous(m_caret);
    if (!extend) m_anchor = m_caret;
}

void CTextEdit::right(bool extend) {
    if (hasSelection() && !extend)
        m_caret = selectionEnd();
    else
        m_caret = next(m_caret);
    if (!extend) m_anchor = m_caret;
}

void CTextEdit::home(bool extend) {
    m_caret = 0;
    if (!extend) m_anchor = m_caret;
}

void CTextEdit::end(bool extend) {
    m_caret = m_text.size();
    if (!extend) m_anchor = m_caret;
}

void CTextEdit::selectAll() {
    m_anchor = 0;
    m_caret = m_text.size();
}

// An offset inside a multi-byte character snaps back to its lead byte, and one past the end goes
// to the last boundary.
void CTextEdit::setCaret(size_t offset, bool extend) {
    size_t at = 0;
    for (size_t b : boundaries())
        if (b <= offset) at = b;
    m_caret = at;
    if (!extend) m_anchor = m_caret;
}

}  // namespace vantrel
