#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vantrel {

// A set of characters, each kept as its text in the scenario character set.
using CharacterSet = std::unordered_set<std::string>;

// Characters that may not begin a line: the ASCII ones ! ? % ) ] } , . : ;
// always, and the Japanese punctuation and closing brackets (、。，．・：；！？
// 」』）｝〕］】) under Shift_JIS (code 0) and UTF-8 (code 2).
const CharacterSet& defaultLineStartSet(int charset);
// Characters that may not end a line: ( [ { always, and the Japanese opening
// brackets (「『（｛〔［【) under Shift_JIS and UTF-8.
const CharacterSet& defaultLineEndSet(int charset);

// Bytes of the character that starts at `pos`: the lead byte with its trail
// bytes under the character set, never past the end of the text.
size_t characterLength(std::string_view text, size_t pos, int charset);

// The characters of `text`, each as its own string.
std::vector<std::string> splitCharacters(std::string_view text, int charset);

}  // namespace vantrel
