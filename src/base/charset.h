#pragma once

#include <string>

namespace vantrel {

// Character-set codes of scenario text.
enum CharsetCode : int { kShiftJis = 0, kEucJp = 1, kUtf8 = 2 };

// Number of trail bytes that follow `byte` when it starts a multi-byte
// character under the character-set code; 0 for a single-byte character.
//   0 Shift_JIS: 81-9F and E0-FC lead one trail byte;
//   1 EUC-JP: A1-F4 and 8E lead one trail byte;
//   2 UTF-8: any byte with the top bit set, trail count = leading one bits - 1.
// Callers must not step past the end of their text.
inline int leadByteLength(unsigned char byte, int code) {
    switch (code) {
        case kShiftJis:
            return ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) ? 1 : 0;
        case kEucJp:
            return ((byte >= 0xA1 && byte <= 0xF4) || byte == 0x8E) ? 1 : 0;
        case kUtf8: {
            if (byte < 0x80) return 0;
            int ones = 0;
            while (ones < 8 && (byte & (0x80 >> ones))) ++ones;
            return ones - 1;
        }
        default:
            return 0;
    }
}

// Character-set code of scenarios from the `ini.Charset` setting: "utf-8"
// (ASCII case ignored) gives UTF-8, anything else Shift_JIS.
int scenarioCharsetCode(const std::string& name);

}  // namespace vantrel
