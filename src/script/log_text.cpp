/*
 * Converts scenario text to UTF-8 through iconv. Pure ASCII is returned unchanged, and the input
 * is returned as it is when the converter cannot be opened.
 */
#include "script/log_text.h"

#include <iconv.h>

#include <cerrno>

#include "core/charset.h"

namespace vantrel {

std::string scenarioTextToUtf8(std::string_view text, int charset) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);

    // UTF-8 goes through the converter too, which checks it.
    const char* from = charset == kUtf8 ? "UTF-8" : charset == kEucJp ? "EUC-JP" : "CP932";
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);

    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // E2BIG only means the 256-byte buffer is full; its bytes are appended and the loop
        // converts the rest.
        size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or cut-off sequence: mark one byte and go on.
            out += '?';
            ++in;
            --inLeft;
            // Resets the converter's shift state before going on after the skipped byte.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace vantrel
