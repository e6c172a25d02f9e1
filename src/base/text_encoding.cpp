/*
 * Converts text between character sets through iconv and checks UTF-8 by hand. Every converter
 * funnels into run, which streams input through a 1 KiB buffer and returns true on failure. Its
 * lenient mode puts '?' for a bad byte and goes on, and the scenario and display helpers use it so
 * that some text always comes out.
 */
#include "base/text_encoding.h"

#include <iconv.h>

#include <cerrno>

#include "base/charset.h"

namespace vantrel {

namespace {

// Any code other than kUtf8 or kEucJp, kShiftJis included, is read as CP932.
const char* iconvName(int charset) {
    return charset == kUtf8 ? "UTF-8" : charset == kEucJp ? "EUC-JP" : "CP932";
}

// Runs iconv over `in`. With `lenient`, a byte that does not convert becomes
// '?' and conversion goes on; otherwise conversion stops there.
bool run(const char* to, const char* from, std::string_view in, std::string& out, bool lenient) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    // With an unknown set name the strict mode leaves out empty and the lenient mode returns the
    // input unchanged; both report failure.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (lenient) out.assign(in);
        return true;
    }
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    bool failed = false;
    char buffer[1024];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        // E2BIG only means the buffer is full: its contents are already appended and iconv
        // resumes. Any other error is bad or cut-off input.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            failed = true;
            if (!lenient) break;
            out += '?';
            // Only one input byte is skipped and the shift state reset, so a bad two-byte
            // character can give '?' and then have its trail byte read alone.
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // After a strict failure no closing shift is written, so out holds only what converted before
    // the bad byte.
    if (!failed || lenient) {
        // Stateful encodings (ISO-2022-JP) end with a shift back to ASCII.
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
    }
    iconv_close(cd);
    return failed;
}

}  // namespace

bool convertEncoding(const char* to, const char* from, std::string_view in, std::string& out) {
    return run(to, from, in, out, false);
}

std::string convertEncodingSkippingErrors(const char* to, const char* from, std::string_view in) {
    std::string out;
    run(to, from, in, out, true);
    return out;
}

bool shiftJisToUtf8(std::string_view text, std::string& out) {
    return convertEncoding("UTF-8", "CP932", text, out);
}

bool utf8ToShiftJis(std::string_view text, std::string& out) {
    return convertEncoding("CP932", "UTF-8", text, out);
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t trail;
        if (c < 0x80) {
            trail = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            trail = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            trail = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            trail = 3;
        } else {
            return false;
        }
        // A lead byte needs all its trail bytes inside the text: a lone "\xC3" has i=0, trail=1,
        // size 1 and fails.
        if (i + trail >= text.size() && trail > 0) return false;
        for (size_t k = 1; k <= trail; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += trail + 1;
    }
    return true;
}

std::string scenarioTextToUtf8(std::string_view text, int charset) {
    bool ascii = true;
    // Pure ASCII is returned as it is, without opening iconv.
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    // UTF-8 goes through the converter too, which checks it.
    std::string out;
    run("UTF-8", iconvName(charset), text, out, true);
    return out;
}

std::string displayName(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    return scenarioTextToUtf8(text, kShiftJis);
}

}  // namespace vantrel
