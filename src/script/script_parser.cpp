/*
 * Scans NUL-terminated scenario text once and reports what it finds through virtual hooks whose
 * default bodies do nothing, so a subclass collects the results. The events are tags, line tags,
 * special characters, text runs and line ends, blank lines, and unclosed tags or quotes. runLoop
 * chooses a reader by the first byte of each item: readTag for an opener, readLineTag for a sign
 * or a letter at line start, and readText otherwise. rebuildTables builds byte sets that decide
 * which bytes start comments and which are plain text, so every setter that changes special
 * characters, brackets, the escape or comments rebuilds them. parseInserted runs the same loop
 * over extra text and then resumes.
 */
#include "script/script_parser.h"

#include <cstring>

namespace vantrel {

CScriptParser::CScriptParser() {
    rebuildTables();
}

CScriptParser::~CScriptParser() = default;

void CScriptParser::setText(const char* text, int charset) {
    m_pos = text;
    // The text ends at its first NUL, and a null text gives an empty range.
    m_end = text ? text + std::strlen(text) : nullptr;
    m_line = 1;
    // Parsing begins at the start of a line, so a sign there opens a line tag.
    m_lineStart = 1;
    m_charset = charset;
}

void CScriptParser::setSpecialChars(const std::string& chars) {
    m_special = ByteSet();
    // Replaces the whole set; bytes in the string may repeat.
    for (char c : chars) m_special.add(static_cast<unsigned char>(c));
    rebuildTables();
}

void CScriptParser::setLineTagSigns(const std::string& signs) {
    m_signs = ByteSet();
    // Signs take no part in the text tables, so no rebuild is needed.
    for (char c : signs) m_signs.add(static_cast<unsigned char>(c));
}

void CScriptParser::addLineTagSign(char sign) {
    m_signs.add(static_cast<unsigned char>(sign));
}

std::string CScriptParser::lineTagSigns() const {
    std::string signs;
    // Byte 0 is never listed.
    for (int b = 1; b < 256; ++b)
        if (m_signs[static_cast<unsigned char>(b)]) signs += static_cast<char>(b);
    return signs;
}

void CScriptParser::setBracket(char open, char close) {
    m_openers.add(static_cast<unsigned char>(open));
    // Maps the opener to its closer; a second call for the same opener replaces the closer.
    m_closeOf[static_cast<unsigned char>(open)] = static_cast<unsigned char>(close);
    rebuildTables();
}

void CScriptParser::setEscapeChar(char escape) {
    m_escape = static_cast<unsigned char>(escape);
    rebuildTables();
}

void CScriptParser::clearBrackets() {
    m_openers = ByteSet();
    m_closeOf.fill(0);
    rebuildTables();
}

void CScriptParser::addLineComment(const std::string& marker) {
    if (marker.empty()) return;
    m_lineComments.push_back(marker);
    rebuildTables();
}

void CScriptParser::addBlockComment(const std::string& open, const std::string& close) {
    if (open.empty() || close.empty()) return;
    m_blockComments.emplace_back(open, close);
    rebuildTables();
}

void CScriptParser::clearComments() {
    m_lineComments.clear();
    m_blockComments.clear();
    rebuildTables();
}

void CScriptParser::rebuildTables() {
    // Tab and CR are always skipped. A comment can start only with the first byte of a marker, so
    // only those bytes are added here, and the full marker is checked when it is met.
    m_skipStart = ByteSet{'\t', '\r'};
    for (const auto& marker : m_lineComments)
        m_skipStart.add(static_cast<unsigned char>(marker[0]));
    for (const auto& pair : m_blockComments)
        m_skipStart.add(static_cast<unsigned char>(pair.first[0]));
    for (int b = 1; b < 0x100; ++b) {
        unsigned char c = static_cast<unsigned char>(b);
        // A plain-text byte has no meaning of its own, so readText can take a run of them without
        // further tests. Byte 0 is left out.
        m_plainText.has[c] =
            c != '\n' && c != m_escape && !m_special[c] && !m_openers[c] && !m_skipStart[c];
    }
}

void CScriptParser::onSpecialChar(char) {}
void CScriptParser::onLineTag(char, const std::string&, const ArgList&) {}
void CScriptParser::onTag(char, char, const std::string&, const ParamMap&) {}
void CScriptParser::onTextLineBegin() {}
void CScriptParser::onText(const std::string&) {}
void CScriptParser::onTextLineEnd(const std::string&) {}
void CScriptParser::onBlankLine() {}
void CScriptParser::onUnclosed(Unclosed, int) {}

// Returns the length of the first marker, in the order added, that matches at the current
// position. Markers are never empty, so 0 means no match.
size_t CScriptParser::lineCommentAt() const {
    size_t left = static_cast<size_t>(m_end - m_pos);
    for (const auto& marker : m_lineComments)
        if (marker.size() <= left && std::memcmp(m_pos, marker.data(), marker.size()) == 0)
            return marker.size();
    return 0;
}

const std::string* CScriptParser::blockCommentAt(size_t& openLength) const {
    size_t left = static_cast<size_t>(m_end - m_pos);
    for (const auto& [open, close] : m_blockComments) {
        if (open.size() <= left && std::memcmp(m_pos, open.data(), open.size()) == 0) {
            openLength = open.size();
            return &close;
        }
    }
    return nullptr;
}

bool CScriptParser::skipInsignificant(bool spaces, bool newlines) {
    bool skipped = false;
    while (m_pos < m_end) {
        unsigned char c = static_cast<unsigned char>(*m_pos);
        // Tab and CR leave the line-start flag alone, while a skipped space or comment clears it.
        if (c == '\t' || c == '\r') {
            ++m_pos;
        } else if (c == ' ' && spaces) {
            ++m_pos;
            m_lineStart = 0;
        } else if (c == '\n' && newlines) {
            consumeChar();
        } else if (!m_skipStart[c]) {
            break;
        } else if (size_t length = lineCommentAt()) {
            m_pos += length;
            m_lineStart = 0;
            while (m_pos < m_end && *m_pos != '\n') m_pos += charLength(m_pos);
        } else if (const std::string* close = blockCommentAt(length)) {
            m_pos += length;
            m_lineStart = 0;
            for (;;) {
                size_t left = static_cast<size_t>(m_end - m_pos);
                if (left == 0) break;
                if (close->size() <= left &&
                    std::memcmp(m_pos, close->data(), close->size()) == 0) {
                    m_pos += close->size();
                    break;
                }
                // Line feeds inside a block comment are counted here because they are stepped over
                // without consumeChar. A comment left open runs to the end of the text.
                if (*m_pos == '\n') ++m_line;
                m_pos += charLength(m_pos);
            }
            m_lineStart = 0;
        } else {
            break;
        }
        skipped = true;
    }
    // Tells whether anything was skipped; readToken treats that as the end of a token.
    return skipped;
}

// Tabs and comment markers are taken as they stand here, so quoted values keep them.
void CScriptParser::readUpTo(const ByteSet& stops, std::string& out) {
    while (m_pos < m_end) {
        unsigned char c = static_cast<unsigned char>(*m_pos);
        if (c == m_escape) {
            ++m_pos;
            m_lineStart = 0;
            // The escape byte is dropped and the character after it is taken even when it is a
            // stop; an escape at the very end yields nothing.
            if (m_pos >= m_end) break;
        } else if (stops[c]) {
            break;
        }
        const char* start = m_pos;
        consumeChar();
        out.append(start, static_cast<size_t>(m_pos - start));
    }
}

void CScriptParser::readToken(const ByteSet& stops, std::string& out) {
    while (m_pos < m_end) {
        // A tab, CR or comment ends the token, while spaces are left to the stop set.
        if (skipInsignificant(false, false)) break;
        if (m_pos >= m_end) break;
        unsigned char c = static_cast<unsigned char>(*m_pos);
        if (c == m_escape) {
            ++m_pos;
            m_lineStart = 0;
            if (m_pos >= m_end) break;
        } else if (stops[c]) {
            break;
        }
        const char* start = m_pos;
        consumeChar();
        out.append(start, static_cast<size_t>(m_pos - start));
    }
}

void CScriptParser::readTag(char open) {
    const unsigned char close = m_closeOf[static_cast<unsigned char>(open)];
    // The closer ends the name and the keys, so "[wait]" closes without a space.
    const ByteSet nameStops{' ', '\n', close};
    const ByteSet keyStops{' ', '\n', '=', close};
    static const ByteSet quoteStops{'"'};

    const int tagLine = m_line;
    bool reportedNextTag = false;
    skipInsignificant(true, false);
    std::string name;
    readToken(nameStops, name);
    if (m_pos < m_end && static_cast<unsigned char>(*m_pos) == close) {
        consumeChar();
        // "[]" and other empty names are consumed but report no tag.
        if (!name.empty()) onTag(open, static_cast<char>(close), name, ParamMap());
        return;
    }

    // Parameters may run over several lines.
    skipInsignificant(true, true);
    ParamMap params;
    while (m_pos < m_end) {
        const char* before = m_pos;
        std::string key;
        readToken(keyStops, key);
        // "[" where a parameter should be: this tag's "]" is missing.
        if (!reportedNextTag && !key.empty() && key[0] == open) {
            onUnclosed(Unclosed::kTagBeforeNextTag, tagLine);
            reportedNextTag = true;
        }
        if (m_pos >= m_end) break;
        if (static_cast<unsigned char>(*m_pos) == close) {
            // A key with no "=" is kept with an empty value: "[clear all]" gives all="".
            if (!key.empty()) params[key];
            consumeChar();
            onTag(open, static_cast<char>(close), name, params);
            return;
        }
        // Spaces and line feeds before "=" are skipped, so "time = 10" reads as one pair. If no
        // "=" follows, the key stands alone and the next word is read as the next key.
        if (*m_pos != '=') skipInsignificant(true, true);
        if (m_pos < m_end && *m_pos == '=') {
            consumeChar();
            skipInsignificant(true, true);
            std::string value;
            if (m_pos < m_end && *m_pos == '"') {
                const int quoteLine = m_line;
                consumeChar();
                readUpTo(quoteStops, value);
                if (m_pos < m_end) {
                    consumeChar();
                } else {
                    // The quote, not the tag, is what the author left open.
                    onUnclosed(Unclosed::kQuoteAtEnd, quoteLine);
                    return;
                }
            } else {
                // An unquoted value stops at a space, a line feed or the closer.
                readToken(nameStops, value);
                if (m_pos < m_end && static_cast<unsigned char>(*m_pos) == close) {
                    if (!key.empty()) params[key] = std::move(value);
                    consumeChar();
                    onTag(open, static_cast<char>(close), name, params);
                    return;
                }
            }
            if (!key.empty()) params[key] = std::move(value);
            skipInsignificant(true, true);
        } else if (!key.empty()) {
            params[key];
        }
        // Every round takes at least one character, so broken input cannot stall.
        if (m_pos == before && m_pos < m_end) consumeChar();
    }
    // Not closed before the end of the text: the tag is dropped.
    onUnclosed(Unclosed::kTagAtEnd, tagLine);
}

void CScriptParser::readLineTag(char sign) {
    static const ByteSet nameStops{' ', '\n'};
    // Arguments split at commas and end at CR or a line feed; an empty argument between two commas
    // is kept.
    static const ByteSet argStops{',', '\r', '\n'};
    const int line = m_line;

    skipInsignificant(true, false);
    std::string name;
    readToken(nameStops, name);
    ArgList args;
    if (m_pos < m_end) {
        // A name followed directly by a line feed gives no arguments.
        if (*m_pos == '\n') {
            consumeChar();
        } else {
            skipInsignificant(true, false);
            for (;;) {
                std::string arg;
                readUpTo(argStops, arg);
                args.push_back(std::move(arg));
                if (m_pos >= m_end) break;
                bool more = *m_pos == ',';
                consumeChar();
                if (!more) break;
            }
        }
    }
    // Without a name, the line is consumed but not reported.
    if (name.empty()) return;

    // The report carries the line the line tag stands on, even when its
    // newline has been consumed; lines counted by the callback itself are kept.
    const int counted = m_line;
    m_line = line;
    onLineTag(sign, name, args);
    m_line = counted + (m_line - line);
}

void CScriptParser::readText() {
    // Text that resumes after a tag on the same line gets no new line begin.
    if (atLineStart()) onTextLineBegin();
    std::string text;
    // The last character taken, as it stands in the source.
    const char* last = nullptr;
    size_t lastLength = 0;
    while (m_pos < m_end) {
        // Characters without a meaning of their own are taken as one run;
        // a multi-byte character always whole.
        const char* run = m_pos;
        while (m_pos < m_end) {
            unsigned char b = static_cast<unsigned char>(*m_pos);
            if (!m_plainText[b]) break;
            last = m_pos;
            // ASCII bytes step by one and other bytes by charLength, so a multi-byte character is
            // taken whole.
            m_pos += b < 0x80 ? 1 : charLength(m_pos);
        }
        if (m_pos != run) {
            text.append(run, static_cast<size_t>(m_pos - run));
            // last points at the run's final character, so its length runs from there to the end
            // of the run.
            lastLength = static_cast<size_t>(m_pos - last);
            m_lineStart = 0;
            if (m_pos >= m_end) break;
        }
        unsigned char c = static_cast<unsigned char>(*m_pos);
        // A byte that starts a comment marker but no comment falls through and is taken as text
        // below.
        if (m_skipStart[c] && skipInsignificant(false, false)) continue;
        if (c == '\n') {
            onText(text);
            // The line end reports the last character taken, as it stood in the source, or "" for
            // a line with no text.
            onTextLineEnd(last ? std::string(last, lastLength) : std::string());
            consumeChar();
            return;
        }
        // The text so far is reported without a line end, and the line goes on in a later readText
        // after the tag or special character.
        if (m_special[c] || m_openers[c]) break;
        if (c == m_escape) {
            // The escape is dropped; whatever follows is taken as it is.
            ++m_pos;
            m_lineStart = 0;
            // An escaped line feed goes into the text and the line continues; an escape at the end
            // of the text is dropped.
            if (m_pos >= m_end) break;
        }
        last = m_pos;
        consumeChar();
        lastLength = static_cast<size_t>(m_pos - last);
        text.append(last, lastLength);
    }
    onText(text);
}

void CScriptParser::runLoop() {
    while (m_pos < m_end) {
        skipInsignificant(false, false);
        if (m_pos >= m_end) break;
        const char* before = m_pos;
        unsigned char c = static_cast<unsigned char>(*m_pos);
        if (m_special[c]) {
            consumeChar();
            onSpecialChar(static_cast<char>(c));
        } else if (m_openers[c]) {
            consumeChar();
            readTag(static_cast<char>(c));
        } else if (c != '\n') {
            // An escape at line start keeps the next byte from opening a line tag.
            if (c != m_escape && atLineStart() && m_signs[c]) {
                consumeChar();
                readLineTag(static_cast<char>(c));
            } else if (c != m_escape && atLineStart() && m_letterLineTags &&
                       (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '&')) {
                // The letter is not consumed, so it becomes the first byte of the name. "| 0x20"
                // folds upper-case ASCII, so "G" tests as "g".
                readLineTag(0);
            } else {
                readText();
            }
        } else {
            // A line feed met at line start reports a blank line; any other line feed is only
            // consumed.
            if (atLineStart()) onBlankLine();
            consumeChar();
        }
        // When a reader took nothing, the scan still moves forward one character.
        if (m_pos == before) consumeChar();
    }
}

void CScriptParser::parse() {
    runLoop();
}

void CScriptParser::parseInserted(const char* text) {
    // A nested insertion is ignored, and so is a null text.
    if (m_inserting || !text) return;
    m_inserting = true;
    const char* pos = m_pos;
    const char* end = m_end;
    // m_line is not saved, so lines of the inserted text stay counted, which readLineTag then
    // keeps.
    int lineStart = m_lineStart;
    m_pos = text;
    m_end = text + std::strlen(text);
    runLoop();
    m_pos = pos;
    m_end = end;
    m_lineStart = lineStart;
    m_inserting = false;
}

}  // namespace vantrel
