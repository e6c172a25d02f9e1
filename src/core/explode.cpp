/*
 * Splits scenario text into items. explode keeps a pending run in gathered and moves it into the
 * last item at each escape, each delimiter and the end; splitCommas is a plain comma split.
 */
#include "core/explode.h"

#include "core/charset.h"

namespace vantrel {

std::vector<std::string> explode(std::string_view source, std::string_view delimiter,
                                 std::string_view escape) {
    std::vector<std::string> items(1);
    std::string gathered;
    size_t pos = 0;
    while (pos < source.size()) {
        const unsigned char c = static_cast<unsigned char>(source[pos]);
        if (escape.find(static_cast<char>(c)) != std::string_view::npos) {
            items.back() += gathered;
            gathered.clear();
            ++pos;
            // An escape at the end is just dropped. An escaped line feed is left for the next
            // pass, where it can still match the delimiter.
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
            // With delimiter ",;" the text "ab," splits at its final comma into "ab" and "".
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
        if (leadByteLength(c, kShiftJis) && pos < source.size()) {
            gathered += source[pos];
            ++pos;
        }
    }
    items.back() += gathered;
    return items;
}

std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // When no comma is left, comma - start with npos reaches past the end, so substr takes the
        // rest: "a," gives "a" and "".
        items.emplace_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

}  // namespace vantrel
