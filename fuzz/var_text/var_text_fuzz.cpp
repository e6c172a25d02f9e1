// The `var` tag's text functions: URL and Base64 coding, character
// references, character-set conversion, explode and the date format.
// Input: one byte choosing the function (and the character sets), then the
// text; explode takes its delimiter and escape bytes from the text's first
// part, up to a NUL byte.
#include <cstdint>
#include <ctime>
#include <string>

#include "base/text_encoding.h"
#include "script/explode.h"
#include "support/fuzz_support.h"
#include "variable/text_codecs.h"
#include "variable/time_format.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kSets[] = {"sjis", "euc", "jis", "utf8"};
    const uint8_t choice = data[0];
    const std::string_view text = fuzz::asText(data + 1, size - 1);
    switch (choice % 8) {
        case 0:
            urlDecode(urlEncode(text));
            break;
        case 1:
            urlDecode(text);
            base64Encode(text);
            break;
        case 2:
            characterReferenceToUtf8(text);
            break;
        case 3: {
            std::string out;
            const char* to = scenarioEncodingName(kSets[(choice >> 3) & 3]);
            const char* from = scenarioEncodingName(kSets[(choice >> 5) & 3]);
            convertEncoding(to, from, text, out);
            convertEncodingSkippingErrors(to, from, text);
            break;
        }
        case 4: {
            std::string out;
            shiftJisToUtf8(text, out);
            utf8ToShiftJis(text, out);
            isValidUtf8(text);
            scenarioTextToUtf8(text, (choice >> 3) % 3);
            break;
        }
        case 5: {
            const auto parts = fuzz::split(text, std::string_view("\0", 1), 3);
            if (parts.size() == 3)
                explode(parts[2], parts[0], parts[1], (choice >> 3) % 3);
            else
                explode(text, ",", "\\", (choice >> 3) % 3);
            break;
        }
        case 6: {
            std::tm time{};
            time.tm_year = 126;
            time.tm_mon = 11;
            time.tm_mday = 14;
            time.tm_hour = 7;
            time.tm_min = 5;
            time.tm_sec = 9;
            formatTime(text, time, (choice >> 3) % 3);
            break;
        }
        default:
            splitCommas(text);
            break;
    }
    return 0;
}
