#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/charset.h"

namespace vantrel {

// Configurable tokenizer of scenario text. It walks a NUL-terminated byte
// buffer and reports what it finds through the virtual callbacks; which
// characters are special, which open tags, which start line tags, the comment
// markers and the escape character are configuration. Multi-byte characters
// (Shift_JIS, EUC-JP or UTF-8, by the character-set code) are always taken
// whole, so a trail byte is never mistaken for a bracket, escape or marker.
//
// Line start: a counter that is 1 at the start of the text, grows with every
// consumed newline and drops to 0 with any other consumed character (comment
// characters included). Tabs and CRs stepped over as insignificant input leave
// it alone. The position is at line start while the counter is not 0.
class CScriptParser {
  public:
    using ParamMap = std::map<std::string, std::string>;
    using ArgList = std::vector<std::string>;

    // A set of single bytes, looked up by byte value.
    struct ByteSet {
        std::array<bool, 256> has{};
        ByteSet() = default;
        ByteSet(std::initializer_list<unsigned char> bytes) {
            for (unsigned char b : bytes) has[b] = true;
        }
        bool operator[](unsigned char b) const { return has[b]; }
        void add(unsigned char b) { has[b] = true; }
    };

    CScriptParser();
    virtual ~CScriptParser();
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    // `text` must stay alive and unchanged while parsing; the text ends at its
    // first NUL. Resets the position, line 1 and the line-start counter 1.
    virtual void setText(const char* text, int charset);
    // Runs the main loop to the end of the text.
    virtual void parse();

    // Configuration.
    void setSpecialChars(const std::string& chars);
    void setLineTagSigns(const std::string& signs);
    void addLineTagSign(char sign);
    std::string lineTagSigns() const;
    void setBracket(char open, char close);
    void clearBrackets();
    void addLineComment(const std::string& marker);
    void addBlockComment(const std::string& open, const std::string& close);
    void clearComments();
    void setEscapeChar(char escape);
    char escapeChar() const { return static_cast<char>(m_escape); }
    void setLetterLineTags(bool on) { m_letterLineTags = on; }
    bool letterLineTags() const { return m_letterLineTags; }

    int currentLine() const { return m_line; }
    int charset() const { return m_charset; }

  protected:
    // Callbacks; the base class ignores them all.
    virtual void onSpecialChar(char c);
    // `sign` is 0 for a line tag recognised by its leading letter.
    virtual void onLineTag(char sign, const std::string& name, const ArgList& args);
    virtual void onTag(char open, char close, const std::string& name, const ParamMap& params);
    virtual void onTextLineBegin();
    virtual void onText(const std::string& text);
    // `lastChar` holds every byte of the last character taken into the text.
    virtual void onTextLineEnd(const std::string& lastChar);
    virtual void onBlankLine();

    // Readers, called at the corresponding point of the main loop.
    virtual void readLineTag(char sign);  // after the sign (if any) was consumed
    virtual void readTag(char open);      // after the opening character was consumed
    virtual void readText();
    // Tabs and CRs, comments, and optionally spaces and newlines; returns
    // whether anything was skipped.
    virtual bool skipInsignificant(bool spaces, bool newlines);
    // Reads up to the first byte of `stops`; the escape character is dropped
    // and the character after it taken literally.
    virtual void readUpTo(const ByteSet& stops, std::string& out);
    // Like readUpTo, but the token also ends where insignificant input begins.
    virtual void readToken(const ByteSet& stops, std::string& out);

    // Parses `text` (NUL-terminated) at the current point with the same
    // callbacks, then restores the position, end and line-start counter of the
    // outer text (not the line number). Ignored while an insertion runs.
    void parseInserted(const char* text);
    bool inserting() const { return m_inserting; }

    bool atEnd() const { return m_pos >= m_end; }
    bool atLineStart() const { return m_lineStart != 0; }
    // Bytes of the character at `p`, never reaching past the end.
    size_t charLength(const char* p) const {
        size_t n =
            1 + static_cast<size_t>(leadByteLength(static_cast<unsigned char>(*p), m_charset));
        size_t left = static_cast<size_t>(m_end - p);
        return n < left ? n : left;
    }
    // Consumes one whole character and keeps the line counters.
    void consumeChar() {
        if (*m_pos == '\n') {
            ++m_line;
            ++m_lineStart;
            ++m_pos;
        } else {
            m_lineStart = 0;
            m_pos += charLength(m_pos);
        }
    }

    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    int m_line = 1;
    int m_lineStart = 1;
    int m_charset = 0;

  private:
    void runLoop();
    void rebuildTables();
    // Length of the comment marker starting at the position, 0 when none;
    // `close` receives the closing marker of a block comment.
    size_t lineCommentAt() const;
    const std::string* blockCommentAt(size_t& openLength) const;

    ByteSet m_special;
    ByteSet m_signs;
    ByteSet m_openers;
    std::array<unsigned char, 256> m_closeOf{};
    std::vector<std::string> m_lineComments;
    std::vector<std::pair<std::string, std::string>> m_blockComments;
    unsigned char m_escape = '\\';
    bool m_letterLineTags = true;
    // Bytes that may start insignificant input other than a space or newline.
    ByteSet m_skipStart;
    // Bytes that start a character text takes without a second look: not a
    // newline, not special, no tag opening, no escape and no start of
    // insignificant input.
    ByteSet m_plainText;
    bool m_inserting = false;
};

}  // namespace vantrel
