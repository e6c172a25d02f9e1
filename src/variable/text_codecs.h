#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Text transformations offered to scenarios by the `var` tag. They work on
// bytes and never fail: every input has a result.

// Percent-encoding: A-Z, a-z, 0-9, "-", ".", "_" and "~" are kept, every
// other byte becomes "%" and two upper-case hexadecimal digits.
std::string urlEncode(std::string_view text);

// Percent-decoding: "+" becomes a space; "%" and the (up to) two characters
// after it become the byte that strtol reads from them in base 16 (a
// character that is no hexadecimal digit ends the number, so "%zz" gives a
// zero byte); every other byte is copied.
std::string urlDecode(std::string_view text);

// Base64 with the "+" "/" alphabet, padded with "=" to a multiple of 4.
std::string base64Encode(std::string_view bytes);

// Replaces numeric character references ("&#65;", "&#x3042;") by UTF-8. The
// number is read as strtoul reads it (base 16 after "x" or "X", else base
// 10), cut to 16 bits and taken as one UTF-16 code unit; the one byte after
// the number (normally ";") is dropped whatever it is. A high and a low
// surrogate written as two references in a row make one character; a
// surrogate on its own becomes U+FFFD. Other bytes are copied unchanged.
std::string characterReferenceToUtf8(std::string_view text);

// The iconv name of one of the four character-set names scenarios use
// ("sjis", "euc", "jis", "utf8"); null for any other name.
const char* scenarioEncodingName(std::string_view name);

}  // namespace vantrel
