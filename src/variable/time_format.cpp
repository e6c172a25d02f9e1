#include "variable/time_format.h"

#include <cstdio>

#include "base/charset.h"

namespace vantrel {

namespace {

// Calls visit(position) for every occurrence of `token` in `text` that does
// not start inside a multi-byte character; visit returns how many bytes to
// step over after a replacement.
template <typename Visit>
void forEachOccurrence(const std::string& text, std::string_view token, int charset, Visit visit) {
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, token.size(), token) == 0) {
            i = visit(i);
            continue;
        }
        const size_t step = 1 + leadByteLength(static_cast<unsigned char>(text[i]), charset);
        i += step;
    }
}

bool contains(const std::string& text, std::string_view token, int charset) {
    bool found = false;
    forEachOccurrence(text, token, charset, [&](size_t) {
        found = true;
        return text.size();
    });
    return found;
}

// Builds the result in a new string, so that a format with many tokens takes
// time in proportion to its length (replacing in place would move the rest
// of the text at every token).
void replaceAll(std::string& text, std::string_view token, const std::string& value, int charset) {
    std::string out;
    size_t copied = 0;
    bool replaced = false;
    forEachOccurrence(text, token, charset, [&](size_t at) {
        if (!replaced) out.reserve(text.size() + text.size() / token.size() * value.size());
        replaced = true;
        out.append(text, copied, at - copied);
        out += value;
        copied = at + token.size();
        return copied;
    });
    if (!replaced) return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

std::string twoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// "yyyy"-style rule: the long token when present, else the short one.
void applyRule(std::string& text, std::string_view longToken, const std::string& longValue,
               std::string_view shortToken, const std::string& shortValue, int charset) {
    if (contains(text, longToken, charset))
        replaceAll(text, longToken, longValue, charset);
    else
        replaceAll(text, shortToken, shortValue, charset);
}

}  // namespace

std::string formatTime(std::string_view format, const std::tm& time, int charsetCode) {
    std::string text(format.empty() ? std::string_view(kDefaultTimeFormat) : format);
    char year[16];
    std::snprintf(year, sizeof year, "%04d", time.tm_year + 1900);
    applyRule(text, "yyyy", year, "yy", twoDigits((time.tm_year + 1900) % 100), charsetCode);
    const struct {
        const char* longToken;
        const char* shortToken;
        int value;
    } rules[] = {
        {"MM", "M", time.tm_mon + 1}, {"dd", "d", time.tm_mday}, {"hh", "h", time.tm_hour},
        {"mm", "m", time.tm_min},     {"ss", "s", time.tm_sec},
    };
    for (const auto& rule : rules)
        applyRule(text, rule.longToken, twoDigits(rule.value), rule.shortToken,
                  std::to_string(rule.value), charsetCode);
    return text;
}

}  // namespace vantrel
