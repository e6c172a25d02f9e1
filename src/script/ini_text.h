#pragma once

#include <map>
#include <string>

namespace vantrel {

// Content of an INI text: section name -> key -> value (case-sensitive).
using IniSections = std::map<std::string, std::map<std::string, std::string>>;

// Parses INI text the way system.ini and tag.ini are read: "[name]" headers
// ("\" takes the next byte literally), key=value lines with key and value
// trimmed of blanks, ";" comments at the start of a line, keys before the
// first header in the section "". A section that occurs twice keeps only its
// last block. Multi-byte characters under `charset` are taken whole.
IniSections parseIniText(const char* text, size_t length, int charset);

// The value of section/key, "" when either is missing.
const std::string& iniValue(const IniSections& ini, const std::string& section,
                            const std::string& key);

}  // namespace vantrel
