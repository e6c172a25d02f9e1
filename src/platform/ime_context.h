#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

class CWindow;

// The input-method state of the process, read by whoever handles the
// WM_IME_* messages: the composition string the player is typing (UTF-8)
// with its cursor, the candidate list and the open status. SDL's composition
// events and played-back input scripts write it and post the messages; the
// committed text always arrives as WM_CHAR messages, one per character.
//
// It also starts and stops SDL's text input around a widget that takes text
// and tells the input method where that text is drawn, so that the system's
// own composition window (where there is one) sits beside it.
class CImeContext {
  public:
    static CImeContext& instance();

    const std::string& composition() const { return m_composition; }
    // Cursor inside the composition, in characters.
    int cursor() const { return m_cursor; }
    const std::vector<std::string>& candidates() const { return m_candidates; }
    int selectedCandidate() const { return m_selected; }
    bool open() const { return m_open; }

    // The composition becomes `text` with the cursor at `cursor`: posts
    // WM_IME_STARTCOMPOSITION when one starts, WM_IME_COMPOSITION
    // (GCS_COMPSTR) while it has text, WM_IME_ENDCOMPOSITION when it is emptied.
    void compose(CWindow* window, const std::string& text, int cursor);
    // Commits `text` (UTF-8): ends a running composition, then posts one
    // WM_CHAR per character.
    void commit(CWindow* window, const std::string& text);
    // Replaces the candidate list (empty closes it) and posts WM_IME_NOTIFY.
    void setCandidates(CWindow* window, std::vector<std::string> candidates, int selected);
    // Sets the open status and posts WM_IME_NOTIFY (IMN_SETOPENSTATUS).
    void setOpen(CWindow* window, bool open);

    // Text input on (with the rectangle of the text in window client
    // coordinates) or off. Without a display only the state is kept.
    void startTextInput(int x, int y, int width, int height);
    void stopTextInput();
    bool textInputActive() const { return m_active; }

    // Forgets composition and candidates (a widget that took them ends).
    void reset();

  private:
    std::string m_composition;
    int m_cursor = 0;
    std::vector<std::string> m_candidates;
    int m_selected = 0;
    bool m_open = false;
    bool m_active = false;
};

// The clipboard's text (UTF-8): SDL's clipboard when a display is
// connected, else a clipboard of the process.
std::string clipboardText();
void setClipboardText(const std::string& text);

// Appends the UTF-8 form of the code point to `out` (nothing for one that
// is not a character).
void appendUtf8(std::string& out, uint32_t codePoint);
// The code points of UTF-8 text; a malformed byte counts as itself.
std::vector<uint32_t> utf8CodePoints(const std::string& text);

}  // namespace vantrel
