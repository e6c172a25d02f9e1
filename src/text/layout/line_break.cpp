/*
 * Builds the default kinsoku sets, meaning the characters that may not start or end a line. Each
 * set is built once per encoding and kept for the run. The file also splits text into whole
 * characters for the scenario encoding. Wide characters are stored as bytes in that encoding, so
 * set lookups compare byte strings.
 */
#include "text/layout/line_break.h"

#include <algorithm>

#include "base/charset.h"
#include "base/text_encoding.h"

namespace vantrel {

namespace {

constexpr const char* kAsciiLineStart[] = {"!", "?", "%", ")", "]", "}", ",", ".", ":", ";"};
constexpr const char* kWideLineStart[] = {"、", "。", "，", "．", "・", "：", "；", "！",
                                          "？", "」", "』", "）", "｝", "〕", "］", "】"};
constexpr const char* kAsciiLineEnd[] = {"(", "[", "{"};
constexpr const char* kWideLineEnd[] = {"「", "『", "（", "｛", "〔", "［", "【"};

template <size_t A, size_t W>
CharacterSet buildSet(const char* const (&ascii)[A], const char* const (&wide)[W], int charset) {
    // Every set starts with the ASCII characters, which are the same bytes in each encoding.
    CharacterSet set(std::begin(ascii), std::end(ascii));
    for (const char* c : wide) {
        if (charset == kUtf8) {
            // UTF-8 sets take the literal as written. Any other charset, including the -1 used for
            // the ASCII-only set, adds no wide characters except through the Shift_JIS branch.
            set.insert(c);
        } else if (charset == kShiftJis) {
            std::string sjis;
            if (!utf8ToShiftJis(c, sjis)) set.insert(sjis);
        }
    }
    return set;
}

}  // namespace

const CharacterSet& defaultLineStartSet(int charset) {
    static const CharacterSet ascii = buildSet(kAsciiLineStart, kWideLineStart, -1);
    static const CharacterSet sjis = buildSet(kAsciiLineStart, kWideLineStart, kShiftJis);
    static const CharacterSet utf8 = buildSet(kAsciiLineStart, kWideLineStart, kUtf8);
    // A charset code other than Shift_JIS or UTF-8 gets the ASCII-only set.
    return charset == kShiftJis ? sjis : charset == kUtf8 ? utf8 : ascii;
}

const CharacterSet& defaultLineEndSet(int charset) {
    static const CharacterSet ascii = buildSet(kAsciiLineEnd, kWideLineEnd, -1);
    static const CharacterSet sjis = buildSet(kAsciiLineEnd, kWideLineEnd, kShiftJis);
    static const CharacterSet utf8 = buildSet(kAsciiLineEnd, kWideLineEnd, kUtf8);
    return charset == kShiftJis ? sjis : charset == kUtf8 ? utf8 : ascii;
}

size_t characterLength(std::string_view text, size_t pos, int charset) {
    if (pos >= text.size()) return 0;
    // The length is the lead byte plus the trail-byte count from leadByteLength. A negative count
    // is treated as no trail bytes.
    const size_t length =
        1 + size_t(std::max(0, leadByteLength((unsigned char)text[pos], charset)));
    // The clamp stops a lead byte at the end of the text from reaching past it. The result is at
    // least 1 whenever pos is inside the text.
    return std::min(length, text.size() - pos);
}

std::vector<std::string> splitCharacters(std::string_view text, int charset) {
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();) {
        // Because each length is at least 1 for pos inside the text, the loop always advances and
        // ends.
        const size_t length = characterLength(text, pos, charset);
        out.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return out;
}

}  // namespace vantrel
