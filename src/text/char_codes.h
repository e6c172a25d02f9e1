#pragma once

#include <cstdint>

namespace vantrel {

// Character codes given to fonts are 16-bit and depend on the character set:
//   0 Shift_JIS (CP932): a single-byte character is its byte, a double-byte
//     one is lead byte * 256 + trail byte (the full-width space is 0x8140);
//   2 UTF-8: the character's UTF-16 code unit (the full-width space is 0x3000).
// The half-width space is 0x20 under both.

// Unicode value of `code` for outline fonts, 0 when it has none. Shift_JIS
// codes from 0x80 up are converted through CP932 (each code once per run);
// UTF-16 code units are their own value, except lone surrogate halves.
uint32_t fontCodeToUnicode(uint16_t code, int charset);

// The half-width space, or the full-width space of the character set.
bool isSpaceCode(uint16_t code, int charset);
bool isFullWidthSpace(uint16_t code, int charset);

// The code of the character that starts at `text`: under code 0 (and 1) the
// lead byte * 256 + the next byte for a lead byte, else the byte; under code
// 2 the UTF-16 code unit of the UTF-8 sequence (the high surrogate for
// characters beyond U+FFFF); 0 for other codes. A malformed or cut-off UTF-8
// sequence gives its first byte; reading stops at the first byte that does
// not continue the sequence, so a terminating NUL is never passed.
uint16_t decodeCharCode(const char* text, int charset);

}  // namespace vantrel
