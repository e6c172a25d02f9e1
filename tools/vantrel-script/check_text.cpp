#include "check_text.h"

#include <cstring>

#include "base/charset.h"
#include "base/text_encoding.h"

namespace vantrel {

namespace {

class CTextScanner {
  public:
    CTextScanner(const std::string& content, int charset, const TextFaultReport& report)
        : m_text(content), m_charset(charset), m_report(report) {
        // Outside tags, the length of the plain-text character a byte begins;
        // 0 for the bytes that need a look.
        for (int b = 0; b < 256; ++b)
            m_plain[b] = 1 + leadByteLength(static_cast<unsigned char>(b), charset);
        for (unsigned char b : {'[', '\\', '/', ';', '\n'}) m_plain[b] = 0;
    }

    void run() {
        const size_t end = m_text.size();
        while (m_pos < end) {
            while (m_pos < end) {
                const int length = m_plain[static_cast<unsigned char>(m_text[m_pos])];
                if (length == 0) break;
                m_pos += static_cast<size_t>(length);
            }
            if (m_pos >= end) break;
            if (skipComment()) continue;
            const char c = m_text[m_pos];
            if (c == '\\') {
                step();
                if (m_pos < m_text.size()) step();
            } else if (c == '[') {
                ++m_pos;
                tag(m_line);
            } else {
                step();
            }
        }
    }

  private:
    bool at(const char* marker) const {
        return m_text.compare(m_pos, std::strlen(marker), marker) == 0;
    }

    // One character, multi-byte characters whole; counts lines.
    void step() {
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
        if (c == '\n') ++m_line;
        const size_t length = 1 + static_cast<size_t>(leadByteLength(c, m_charset));
        m_pos = std::min(m_text.size(), m_pos + length);
    }

    // Line comments (// and ;) up to the newline; block comments to their end.
    bool skipComment() {
        const char c = m_text[m_pos];
        if (c != '/' && c != ';') return false;
        if (c == ';' || at("//")) {
            while (m_pos < m_text.size() && m_text[m_pos] != '\n') step();
            return true;
        }
        if (at("/*")) {
            m_pos += 2;
            while (m_pos < m_text.size() && !at("*/")) step();
            if (m_pos < m_text.size()) m_pos += 2;
            return true;
        }
        return false;
    }

    std::string utf8(const std::string& text) const { return scenarioTextToUtf8(text, m_charset); }

    // After the `[` of a tag that began on `line`.
    void tag(int line) {
        std::string name;
        while (m_pos < m_text.size() && !std::strchr(" \t\r\n]", m_text[m_pos])) {
            if (m_text[m_pos] == '[') break;
            name += m_text[m_pos];
            step();
        }
        const std::string shown = "[" + utf8(name) + "]";
        bool valueStart = false;
        while (m_pos < m_text.size()) {
            if (skipComment()) continue;
            const char c = m_text[m_pos];
            if (c == ']') {
                ++m_pos;
                if (name == "lua") skipLua();
                return;
            }
            if (c == '[') {
                m_report(line, lineOfNextClose(),
                         "tag " + shown + " is not closed by ']' before the next '['");
                return;  // the next tag starts here
            }
            if (c == '=') {
                valueStart = true;
                ++m_pos;
                continue;
            }
            if (c == '"' && valueStart) {
                if (!quoted(shown)) return;
                valueStart = false;
                continue;
            }
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') valueStart = false;
            if (c == '\\') {
                step();
                if (m_pos >= m_text.size()) break;
            }
            step();
        }
        m_report(line, m_line, "tag " + shown + " is not closed by ']' before the end of the file");
    }

    // At the opening quote of a value. False when the quote is reported (the
    // scan goes on at the start of the next line).
    bool quoted(const std::string& shown) {
        const int line = m_line;
        const size_t open = m_pos;
        ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '"') {
            if (m_text[m_pos] == '\\') step();
            if (m_pos < m_text.size()) step();
        }
        const bool closed = m_pos < m_text.size();
        const std::string inside = m_text.substr(open + 1, m_pos - open - 1);
        if (closed && !looksLikeScenario(inside)) {
            ++m_pos;
            return true;
        }
        const int lastLine = closed ? lineOfNextClose() : m_line;
        m_report(line, lastLine,
                 closed ? "quote in tag " + shown +
                              " is not closed on its line: the value runs on to line " +
                              std::to_string(m_line) + ", over tags and text"
                        : "quote in tag " + shown + " is not closed before the end of the file");
        // Go on after the line of the opening quote.
        m_pos = open;
        m_line = line;
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') step();
        return false;
    }

    // A quoted value over several lines that holds the end of one tag and
    // the start of another line's tag has swallowed scenario text.
    static bool looksLikeScenario(const std::string& inside) {
        const size_t newline = inside.find('\n');
        if (newline == std::string::npos) return false;
        return inside.find(']', 0) != std::string::npos &&
               inside.find('[', newline) != std::string::npos;
    }

    // The line of the next `]` from the position (the line of the end of the
    // text when there is none).
    int lineOfNextClose() const {
        int line = m_line;
        for (size_t i = m_pos; i < m_text.size() && m_text[i] != ']'; ++i)
            line += m_text[i] == '\n';
        return line;
    }

    void skipLua() {
        while (m_pos < m_text.size() && !at("[/lua]")) step();
        if (m_pos < m_text.size()) m_pos += 6;
    }

    const std::string& m_text;
    int m_charset;
    const TextFaultReport& m_report;
    int m_plain[256];
    size_t m_pos = 0;
    int m_line = 1;
};

}  // namespace

void scanScenarioText(const std::string& content, int charset, const TextFaultReport& report) {
    CTextScanner(content, charset, report).run();
}

}  // namespace vantrel
