#pragma once

#include <string>
#include <vector>

#include "script/vantrel_parser.h"

namespace vantrel {

// Tags that open a pair ("if", "loop", "link", "ruby", "font") still open
// when the file's blocks end, each as a warning "(line): message" with the
// line of the opening tag, in file order.
std::vector<std::string> unclosedPairWarnings(const ScriptBlockList& blocks);

}  // namespace vantrel
