/*
 * Parses INI text with a byte-driven state machine. Each section's entries are stored when the
 * next '[' or the end of the text arrives, so entries before any header land in section "" and a
 * repeated section replaces the earlier one. Multi-byte characters, measured by the charset's
 * lead-byte rule, are copied whole and never read as syntax. The getters look up a section and key
 * and convert the value through decimalValue.
 */
#include "base/ini.h"

#include <climits>

namespace vantrel {

namespace {
enum class State { Start, Section, Key, Value, Comment };

bool isTrimmed(char c) {
    return c == '\r' || c == '\n' || c == '\t' || c == ' ';
}

// Trail bytes of Shift_JIS, EUC-JP and UTF-8 are never CR, LF, TAB or space,
// so trimming byte by byte keeps multi-byte characters whole.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}
}  // namespace

void CIni::parse(const char* data, size_t size) {
    State state = State::Start;
    std::string section;
    Section pending;
    std::string key, value;

    // Keys and values are trimmed only when stored, and a repeated key overwrites the earlier
    // value.
    auto storeEntry = [&] { pending[trim(key)] = trim(value); };

    size_t i = 0;
    while (i < size) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        int trail = leadByteLength(c, m_charset);
        if (trail > 0) {
            // A multi-byte character, taken whole (cut short at the end of the text).
            size_t n = 1 + static_cast<size_t>(trail);
            // A lead byte too close to the end takes only the bytes that remain.
            if (n > size - i) n = size - i;
            std::string ch(data + i, n);
            i += n;
            switch (state) {
                case State::Start:
                    key = ch;
                    state = State::Key;
                    break;
                case State::Section:
                    section += ch;
                    break;
                case State::Key:
                    key += ch;
                    break;
                case State::Value:
                    value += ch;
                    break;
                case State::Comment:
                    break;
            }
            continue;
        }
        ++i;
        switch (state) {
            // A comment starts with ';' only where a key could start, so a ';' inside a value
            // stays part of the value.
            case State::Start:
                if (c == '[') {
                    // Example: "a=1\n[W]\nb=2" stores {a=1} under "" here, and {b=2} under "W" at
                    // the end of the text.
                    m_sections[section] = std::move(pending);
                    pending.clear();
                    section.clear();
                    state = State::Section;
                } else if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
                } else if (c == ';') {
                    state = State::Comment;
                } else {
                    key.assign(1, static_cast<char>(c));
                    state = State::Key;
                }
                break;
            case State::Section:
                if (c == ']') {
                    state = State::Start;
                } else if (c == '\r') {
                } else if (c == '\\') {
                    // A backslash copies the next byte into the name as it is, so "\]" puts ']' in
                    // it. Values take no escapes.
                    if (i < size) section += data[i++];
                } else {
                    section += static_cast<char>(c);
                }
                break;
            case State::Key:
                if (c == '=') {
                    state = State::Value;
                } else if (c == '\r') {
                } else if (c == '\\') {
                    if (i < size) key += data[i++];
                } else {
                    key += static_cast<char>(c);
                }
                break;
            case State::Value:
                // Only a newline ends a value. CR bytes are dropped, so CRLF text gives the same
                // values as LF text.
                if (c == '\n') {
                    storeEntry();
                    key.clear();
                    value.clear();
                    state = State::Start;
                } else if (c != '\r') {
                    value += static_cast<char>(c);
                }
                break;
            case State::Comment:
                if (c == '\n') state = State::Start;
                break;
        }
    }
    // Text that ends without a newline still stores its last key, with an empty value if no '='
    // came.
    if (!key.empty()) storeEntry();
    m_sections[section] = std::move(pending);
}

std::string CIni::getString(const std::string& section, const std::string& key) const {
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return {};
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
}

int CIni::getInt(const std::string& section, const std::string& key, int def) const {
    std::string v = getString(section, key);
    // Only an empty value falls back to def: "abc" gives 0 and "12px" gives 12.
    return v.empty() ? def : decimalValue(v);
}

bool CIni::getBool(const std::string& section, const std::string& key, bool def) const {
    std::string v = getString(section, key);
    // Any number other than 0 is true, so "yes" is false and "-1" is true.
    return v.empty() ? def : decimalValue(v) != 0;
}

int decimalValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Stopping just past INT_MAX + 1 keeps v far from long long overflow and still lets
        // "-2147483648" reach INT_MIN exactly. "99999999999" is clamped to INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace vantrel
