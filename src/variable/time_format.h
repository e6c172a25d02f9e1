#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vantrel {

// The format used when a scenario gives none.
constexpr const char* kDefaultTimeFormat = "yyyy/MM/dd hh:mm:ss";

// Writes `time` into `format`: "yyyy" (or else "yy"), "MM" (or else "M"),
// "dd"/"d", "hh"/"h" (00-23), "mm"/"m", "ss"/"s", replaced in that order,
// each rule replacing every occurrence; the doubled form gives two digits,
// the single one no leading zero. An empty format means kDefaultTimeFormat.
// Multi-byte characters of the character set `charsetCode` are stepped over
// whole, so a trail byte that looks like a letter is left alone.
std::string formatTime(std::string_view format, const std::tm& time, int charsetCode);

}  // namespace vantrel
