#pragma once

#include <string>

namespace vantrel {

// Reads the whole game file `name` (from disk or an archive, as
// CVantrelPackFile opens it) into `out`. Returns true when it does not open or
// cannot be read completely; `out` is then empty.
bool readGameFile(const std::string& name, std::string& out);

}  // namespace vantrel
