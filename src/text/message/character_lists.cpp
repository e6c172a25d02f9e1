#include "text/message/character_lists.h"

#include <algorithm>

#include "core/charset.h"

namespace vantrel {

std::vector<std::string> splitCharacters(std::string_view text, int charsetCode) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = std::min(
            text.size() - at,
            size_t(1) + size_t(leadByteLength(static_cast<unsigned char>(text[at]), charsetCode)));
        out.emplace_back(text.substr(at, length));
        at += length;
    }
    return out;
}

std::map<std::string, std::string> characterPairs(std::string_view text, int charsetCode) {
    const std::vector<std::string> characters = splitCharacters(text, charsetCode);
    std::map<std::string, std::string> pairs;
    for (size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];
    return pairs;
}

}  // namespace vantrel
