#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The characters of `text` one by one, a multi-byte character (by the lead
// bytes of the character-set code) as one entry. A lead byte whose trail
// bytes are cut off by the end of the text gives what is left.
std::vector<std::string> splitCharacters(std::string_view text, int charsetCode);

// The characters of `text` taken two at a time as (opening, closing) pairs;
// an odd last character has no partner and is left out.
std::map<std::string, std::string> characterPairs(std::string_view text, int charsetCode);

}  // namespace vantrel
