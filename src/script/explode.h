#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "script/script_block.h"

namespace vantrel {

// Splits `source` at `delimiter`. Every byte of `escape` is an escape
// character: it is dropped and the byte after it is taken literally (so with
// escape "\" the text a\,b stays one item "a,b"), except that an escaped line
// feed still takes part in splitting. A proper prefix of the delimiter at the
// very end of the source also counts as a delimiter. Shift_JIS lead bytes take
// their trail byte with them (or, with `charsetCode`, the lead bytes of that
// character set their trail bytes), so a trail byte is never read as a
// delimiter or escape. The empty text gives one empty item; "a,,b" gives a,
// "", b.
std::vector<std::string> explode(std::string_view source, std::string_view delimiter = ",",
                                 std::string_view escape = "\\", int charsetCode = kShiftJis);

// The block as one text that explode (with its defaults and the same
// character set) splits back into the name and the key/value pairs: the name,
// then per parameter in key order a comma, the key, a comma and the value
// with every comma written "\," and every backslash "\\" (so that paths
// such as bg\sky.png come back whole). Multi-byte characters are stepped
// over whole, as explode steps over them.
std::string tagText(const CScriptBlock& block, int charsetCode = kShiftJis);

// Splits at every comma, without escapes ("" gives no items).
std::vector<std::string> splitCommas(std::string_view text);

}  // namespace vantrel
