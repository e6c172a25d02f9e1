/*
 * Turns font character codes into Unicode and reads the code of the next character from text,
 * under the code layouts described in char_codes.h. Shift_JIS conversions go through CP932 once
 * per code and are kept in a process-wide table of 65536 entries, so later lookups of the same
 * code cost one array read.
 */
#include "text/char_codes.h"

#include <array>
#include <bitset>
#include <string>

#include "base/charset.h"
#include "base/text_encoding.h"

namespace vantrel {

namespace {

// Shift_JIS -> Unicode, filled one code at a time as codes are first asked for.
struct CShiftJisTable {
    std::array<uint16_t, 65536> value{};
    // Marks codes already converted, so that a code whose result is 0 is not converted again.
    std::bitset<65536> known;
};

CShiftJisTable& shiftJisTable() {
    static CShiftJisTable table;
    return table;
}

uint16_t convertShiftJis(uint16_t code) {
    std::string bytes;
    // Codes up to 0xFF are converted as one byte, larger ones as lead byte then trail byte.
    if (code > 0xFF) bytes += static_cast<char>(code >> 8);
    bytes += static_cast<char>(code & 0xFF);
    std::string utf16;
    // The result must be exactly one UTF-16 code unit; a failed conversion, or one giving more or
    // fewer units, maps to 0.
    if (convertEncoding("UTF-16LE", "CP932", bytes, utf16) || utf16.size() != 2) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(utf16[0]) | static_cast<uint8_t>(utf16[1])
                                                                      << 8);
}

}  // namespace

uint32_t fontCodeToUnicode(uint16_t code, int charset) {
    if (charset == kShiftJis) {
        // Codes below 0x80 are returned unchanged, without conversion.
        if (code < 0x80) return code;
        CShiftJisTable& table = shiftJisTable();
        if (!table.known[code]) {
            table.value[code] = convertShiftJis(code);
            table.known[code] = true;
        }
        return table.value[code];
    }
    // Lone surrogate halves have no Unicode value and give 0.
    if (charset == kUtf8) return (code >= 0xD800 && code <= 0xDFFF) ? 0 : code;
    return 0;
}

bool isFullWidthSpace(uint16_t code, int charset) {
    return code == 0x3000 || (charset == kShiftJis && code == 0x8140);
}

bool isSpaceCode(uint16_t code, int charset) {
    return code == 0x20 || isFullWidthSpace(code, charset);
}

uint16_t decodeCharCode(const char* text, int charset) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    switch (charset) {
        case kShiftJis:
        case kEucJp:
            // The lead byte comes high: 0x81 followed by 0x40 gives 0x8140.
            if (leadByteLength(p[0], charset) > 0) return static_cast<uint16_t>(p[0] << 8 | p[1]);
            return p[0];
        case kUtf8: {
            const int trail = leadByteLength(p[0], kUtf8);
            if (trail == 0) return p[0];
            if (trail < 1 || trail > 3) return p[0];
            // The value is used as the number of continuation bytes; the mask keeps the lead
            // byte's payload, so E3 80 80 gives 3, then 0xC0, then 0x3000.
            uint32_t value = p[0] & (0x3F >> trail);
            for (int i = 1; i <= trail; ++i) {
                if ((p[i] & 0xC0) != 0x80) return p[0];
                value = value << 6 | (p[i] & 0x3F);
            }
            // U+1F600 gives 0xD800 + (0xF600 >> 10), which is 0xD83D.
            if (value > 0xFFFF) return static_cast<uint16_t>(0xD800 + ((value - 0x10000) >> 10));
            return static_cast<uint16_t>(value);
        }
        default:
            return 0;
    }
}

}  // namespace vantrel
