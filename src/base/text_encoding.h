#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Character-set conversion through iconv. Names are iconv's ("CP932",
// "EUC-JP", "ISO-2022-JP", "UTF-8", "UTF-16LE", ...). Returns true when the
// text does not convert completely; `out` then holds what converted.
bool convertEncoding(const char* to, const char* from, std::string_view in, std::string& out);
// The same, except that a byte that does not convert becomes "?" and the
// conversion goes on; with unknown character sets the text comes back
// unchanged.
std::string convertEncodingSkippingErrors(const char* to, const char* from, std::string_view in);

// Shift_JIS (CP932) <-> UTF-8; true on failure.
bool shiftJisToUtf8(std::string_view text, std::string& out);
bool utf8ToShiftJis(std::string_view text, std::string& out);

// True when `text` is well-formed UTF-8 (plain ASCII included).
bool isValidUtf8(std::string_view text);

// Scenario text (file names, tag names, parameters) in the scenario
// character set, as UTF-8 for log and console output. Bytes that do not
// convert become "?".
std::string scenarioTextToUtf8(std::string_view text, int charset);

// `text` as UTF-8 for messages: unchanged when it is valid UTF-8, else read as
// CP932 (bytes that do not convert become "?").
std::string displayName(std::string_view text);

}  // namespace vantrel
