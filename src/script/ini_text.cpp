/*
 * Reads INI text with a byte-level state machine. Each line starts in kStart, moves into a section
 * header, a key and its value, or a comment, and returns to kStart at the line's end. Key/value
 * pairs collect in a pending map. That map is stored under the current section name when the next
 * header opens and once more at the end, so a repeated section replaces its earlier block.
 * iniValue looks entries up without adding any.
 */
#include "script/ini_text.h"

#include "core/charset.h"

namespace vantrel {
namespace {

// Only CR, LF, tab and space count as blanks; every other byte stays.
std::string trimmed(const std::string& text) {
    auto blank = [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

IniSections parseIniText(const char* text, size_t length, int charset) {
    enum State { kStart, kSection, kKey, kValue, kComment };
    IniSections sections;
    std::string section;
    std::map<std::string, std::string> pending;
    std::string key;
    std::string value;
    State state = kStart;

    auto storeEntry = [&] {
        std::string k = trimmed(key);
        // A key that trims to nothing is dropped, and a repeated key keeps its last value.
        if (!k.empty()) pending[k] = trimmed(value);
        key.clear();
        value.clear();
    };

    size_t i = 0;
    while (i < length) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = 1 + static_cast<size_t>(leadByteLength(c, charset));
        // A lead byte near the end of the text takes only the bytes that remain.
        if (n > length - i) n = length - i;
        if (n > 1) {
            // A multi-byte character is never tested against the markers.
            if (state == kStart) state = kKey;
            if (state == kSection) section.append(text + i, n);
            if (state == kKey) key.append(text + i, n);
            if (state == kValue) value.append(text + i, n);
            i += n;
            continue;
        }
        switch (state) {
            case kStart:
                if (c == '[') {
                    // Entries read before the first header are stored here under section "".
                    sections[section] = std::move(pending);
                    pending.clear();
                    section.clear();
                    state = kSection;
                } else if (c == ';') {
                    state = kComment;
                } else if (c != '\r' && c != '\n' && c != '\t' && c != ' ') {
                    state = kKey;
                    // The loop does not advance, so this byte is read again in kKey.
                    continue;  // the byte starts the key
                }
                break;
            case kSection:
                if (c == ']') {
                    state = kStart;
                } else if (c == '\\') {
                    // The byte after a backslash is taken as one plain byte, even when it is "]";
                    // a backslash at the very end is dropped.
                    if (i + 1 < length) section += text[++i];
                } else if (c != '\r') {
                    section += static_cast<char>(c);
                }
                break;
            case kKey:
                if (c == '=') {
                    state = kValue;
                } else if (c == '\\') {
                    if (i + 1 < length) key += text[++i];
                } else if (c != '\r') {
                    key += static_cast<char>(c);
                }
                break;
            case kValue:
                // Only a line feed ends a value, so "=" and ";" inside it are kept.
                if (c == '\n') {
                    storeEntry();
                    state = kStart;
                } else if (c != '\r') {
                    value += static_cast<char>(c);
                }
                break;
            case kComment:
                if (c == '\n') state = kStart;
                break;
        }
        ++i;
    }
    // A last key with no line feed after it is still stored, with an empty value when no "=" was
    // read.
    if (!trimmed(key).empty()) storeEntry();
    sections[section] = std::move(pending);
    return sections;
}

const std::string& iniValue(const IniSections& ini, const std::string& section,
                            const std::string& key) {
    // A function-local static, so the returned reference stays valid after the call.
    static const std::string empty;
    auto s = ini.find(section);
    if (s == ini.end()) return empty;
    auto k = s->second.find(key);
    return k == s->second.end() ? empty : k->second;
}

}  // namespace vantrel
