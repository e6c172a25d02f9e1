#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Root archive of a Windows game folder, from the names of its files: the one
// X.pfs whose X.exe is present, else the one X.exe (an executable may carry
// an appended archive). Names and extensions match in any letter case.
// Returns the chosen file name, or "" when the folder gives no single choice.
std::string chooseWindowsGameArchive(const std::vector<std::string>& fileNames);

// Path beside `path` with the extension replaced by `extension` (or added when
// the file name has none).
std::string replaceExtension(const std::string& path, const std::string& extension);

}  // namespace vantrel
