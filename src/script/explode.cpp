/*
 * Splits text into items byte by byte. An escape byte moves the buffered text into the last item
 * and lets the next byte through as data. A delimiter match does the same and then opens a new
 * item. Any other byte is buffered together with the trail bytes leadByteLength gives for it.
 * tagText writes the escaped form that explode reads back, and splitCommas is a plain split with
 * no escapes.
 */
#include "script/explode.h"

#include "base/charset.h"

namespace vantrel {

std::vector<std::string> explode(std::string_view source, std::string_view delimiter,
                                 std::string_view escape, int charsetCode) {
    // Starting with one empty item means an empty source yields one empty item, and each delimiter
    // adds exactly one more, so "a,,b" gives three.
    std::vector<std::string> items(1);
    std::string gathered;
    size_t pos = 0;
    while (pos < source.size()) {
        const unsigned char c = static_cast<unsigned char>(source[pos]);
        if (escape.find(static_cast<char>(c)) != std::string_view::npos) {
            items.back() += gathered;
            gathered.clear();
            ++pos;
            // An escaped line feed is left in place, so the next round reads it as an ordinary
            // byte or delimiter.
            if (pos < source.size() && source[pos] != '\n') {
                gathered += source[pos];
                ++pos;
            }
            continue;
        }
        if (!delimiter.empty()) {
            size_t n = 0;
            while (n < delimiter.size() && pos + n < source.size() &&
                   source[pos + n] == delimiter[n])
                ++n;
            // A partial match that reaches the end of the source also splits: with delimiter ";;"
            // the source "a;" gives "a" and "".
            if (n == delimiter.size() || (n > 0 && pos + n == source.size())) {
                items.back() += gathered;
                gathered.clear();
                items.emplace_back();
                pos += n;
                continue;
            }
        }
        gathered += static_cast<char>(c);
        ++pos;
        // Trail bytes are copied without any test, so none of them can match a delimiter or an
        // escape.
        for (int trail = leadByteLength(c, charsetCode); trail > 0 && pos < source.size(); --trail)
            gathered += source[pos++];
    }
    items.back() += gathered;
    return items;
}

std::string tagText(const CScriptBlock& block, int charsetCode) {
    std::string out(block.name());
    for (CScriptBlock::Param param : block) {
        out += ',';
        out += param.key;
        out += ',';
        const std::string_view value = param.value;
        size_t i = 0;
        while (i < value.size()) {
            const unsigned char c = static_cast<unsigned char>(value[i]);
            // Trail bytes are copied below without this test, so a trail byte equal to ',' or '\\'
            // is not escaped; explode steps over trail bytes the same way.
            if (c == ',' || c == '\\') out += '\\';
            out += value[i++];
            for (int trail = leadByteLength(c, charsetCode); trail > 0 && i < value.size(); --trail)
                out += value[i++];
        }
    }
    return out;
}

std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // When no comma remains, comma is npos and the count takes the rest of the text, so "a,"
        // gives "a" and "".
        items.emplace_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

}  // namespace vantrel
