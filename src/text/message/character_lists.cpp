/*
 * Builds an opening-to-closing character map, splitting by charset first so multi-byte characters
 * stay whole.
 */
#include "text/message/character_lists.h"

#include <vector>

namespace vantrel {

std::map<std::string, std::string> characterPairs(std::string_view text, int charsetCode) {
    const std::vector<std::string> characters = splitCharacters(text, charsetCode);
    std::map<std::string, std::string> pairs;
    // A repeated opening character keeps the partner from its last pair.
    for (size_t i = 0; i + 1 < characters.size(); i += 2) pairs[characters[i]] = characters[i + 1];
    return pairs;
}

}  // namespace vantrel
