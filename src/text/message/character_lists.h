#pragma once

#include <map>
#include <string>
#include <string_view>

#include "text/layout/line_break.h"  // splitCharacters

namespace vantrel {

// The characters of `text` taken two at a time as (opening, closing) pairs;
// an odd last character has no partner and is left out.
std::map<std::string, std::string> characterPairs(std::string_view text, int charsetCode);

}  // namespace vantrel
