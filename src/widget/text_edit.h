#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrel {

// The text of a single-line edit box with its caret and selection, in the
// scenario character set: the caret moves, deletes and selects whole
// characters (multi-byte characters by their lead byte).
class CTextEdit {
  public:
    // `limit` caps the text in bytes; what does not fit is not inserted.
    explicit CTextEdit(int charset, size_t limit = kDefaultLimit)
        : m_charset(charset), m_limit(limit) {}
    // As much as the system's text read gives back of an edit box (1024
    // bytes with its terminating zero).
    static constexpr size_t kDefaultLimit = 1023;

    const std::string& text() const { return m_text; }
    // Replaces the text; the caret goes to its end, nothing is selected.
    void setText(const std::string& text);
    // Byte offsets: the caret, and the other end of the selection (equal
    // when nothing is selected).
    size_t caret() const { return m_caret; }
    size_t anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    size_t selectionStart() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    size_t selectionEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
    std::string selectedText() const;

    // Replaces the selection by `text` (whole characters only, cut to fit
    // the limit). Returns whether the text changed.
    bool insert(const std::string& text);
    // Deletes the selection, else the character before / after the caret.
    bool backspace();
    bool deleteForward();
    // Caret movement; `extend` keeps the anchor (selects).
    void left(bool extend);
    void right(bool extend);
    void home(bool extend);
    void end(bool extend);
    void selectAll();
    // Puts the caret on the character boundary at or before `offset`.
    void setCaret(size_t offset, bool extend);
    // The character boundaries of the text, 0 and its length included.
    std::vector<size_t> boundaries() const;

  private:
    size_t previous(size_t at) const;
    size_t next(size_t at) const;
    bool eraseSelection();

    int m_charset;
    size_t m_limit;
    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
};

}  // namespace vantrel
