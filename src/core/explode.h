#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Splits `source` at `delimiter`. Every byte of `escape` is an escape
// character: it is dropped and the byte after it is taken literally (so with
// escape "\" the text a\,b stays one item "a,b"), except that an escaped line
// feed still takes part in splitting. A proper prefix of the delimiter at the
// very end of the source also counts as a delimiter. Shift_JIS lead bytes take
// their trail byte with them whatever the scenario character set, so a trail
// byte is never read as a delimiter or escape. The empty text gives one empty
// item; "a,,b" gives a, "", b.
std::vector<std::string> explode(std::string_view source, std::string_view delimiter = ",",
                                 std::string_view escape = "\\");

// Splits at every comma, without escapes ("" gives no items).
std::vector<std::string> splitCommas(std::string_view text);

}  // namespace vantrel
