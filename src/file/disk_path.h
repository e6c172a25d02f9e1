#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/text_encoding.h"

namespace vantrel {

// Game data names use `\` or `/` and come from Windows games, which mix letter
// cases and write Japanese names in Shift_JIS. These helpers find such a name
// on a Linux file system.

// The name with every `\` turned into `/`.
std::string toDiskSeparators(const std::string& name);

// Opens `name` for binary reading, trying in order: the name with `/`
// separators; the same matched case-insensitively (ASCII letters) component by
// component; and for a name that is not plain ASCII, its Shift_JIS (CP932)
// bytes converted to UTF-8, exactly and then case-insensitively. Folders do not
// open. Returns nullptr when no form opens; `diskPath` receives the path that
// opened.
std::FILE* openDiskFile(const std::string& name, std::string* diskPath = nullptr);

// The path of an existing file or folder for `name`, found the same way;
// "" when there is none.
std::string findOnDisk(const std::string& name);

// True when the two names are equal when ASCII letters are compared
// ignoring case.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b);

// The names in a folder ("" is the current folder), without "." and "..";
// empty when it does not open.
std::vector<std::string> folderEntries(const std::string& folder);

}  // namespace vantrel
