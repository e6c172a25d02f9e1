/*
 * Byte-level text codecs for scenarios: percent encoding and decoding, Base64 encoding, numeric
 * character references to UTF-8, and a table from the scenario's character-set names to iconv
 * names. The functions share no state. Only characterReferenceToUtf8 uses appendUtf8 and the
 * surrogate tests, holding a high half from one reference until the next one supplies its low
 * half.
 */
#include "variable/text_codecs.h"

#include <cstdint>
#include <cstdlib>

namespace vantrel {

namespace {

// Writes one code point as 1 to 4 UTF-8 bytes chosen by its range; for example U+3042 is above
// 0x7FF and below 0x10000, so it gives E3 81 82. Code points come either from one 16-bit unit or
// from a surrogate pair, so they stay at most 0x10FFFF.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

std::string urlEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Every byte grows to at most three, so one reservation covers the whole output.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            const std::string digits(text.substr(i + 1, 2));
            out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 16) & 0xFF);
            // Skips the digits just read, which are fewer than two at the end of the text; a lone
            // "%" at the very end gives a zero byte.
            i += digits.size();
        } else {
            out += c;
        }
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes remain. For "M", v is 0x4D0000, which gives "T" and "Q" followed by two
    // "=", so the result is "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string characterReferenceToUtf8(std::string_view text) {
    // strtoul needs a terminated text.
    const std::string source(text);
    const char* const start = source.c_str();
    const size_t size = source.size();
    std::string out;
    out.reserve(size);
    // A high surrogate waiting for its low half.
    uint32_t pendingHigh = 0;
    auto flushPending = [&] {
        if (pendingHigh) appendUtf8(out, kReplacementCharacter);
        pendingHigh = 0;
    };
    size_t i = 0;
    while (i < size) {
        if (source[i] != '&' || i + 1 >= size || source[i + 1] != '#') {
            // Any plain byte first turns a waiting high half into U+FFFD, so a pair only joins
            // when its two references stand directly next to each other.
            flushPending();
            out += source[i++];
            continue;
        }
        i += 2;
        int base = 10;
        if (i < size && (source[i] == 'x' || source[i] == 'X')) {
            base = 16;
            ++i;
        }
        char* end = nullptr;
        const uint32_t unit = static_cast<uint32_t>(std::strtoul(start + i, &end, base)) & 0xFFFF;
        i = static_cast<size_t>(end - start);
        if (i < size) ++i;  // the closing ";" or whatever stands there
        if (isHighSurrogate(unit)) {
            flushPending();
            pendingHigh = unit;
        } else if (isLowSurrogate(unit)) {
            // A pair joins as 0x10000 plus the high half's ten bits shifted up by ten plus the low
            // half's ten bits: "&#xD83D;&#xDE00;" gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            if (pendingHigh)
                appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
            else
                appendUtf8(out, kReplacementCharacter);
            pendingHigh = 0;
        } else {
            flushPending();
            appendUtf8(out, unit);
        }
    }
    // A high half left waiting at the very end also becomes U+FFFD.
    flushPending();
    return out;
}

const char* scenarioEncodingName(std::string_view name) {
    // Names are matched exactly and case-sensitively.
    if (name == "sjis") return "CP932";
    if (name == "euc") return "EUC-JP";
    if (name == "jis") return "ISO-2022-JP";
    if (name == "utf8") return "UTF-8";
    return nullptr;
}

}  // namespace vantrel
