#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Scenario text (file names, tag names, parameters) converted from the
// scenario character set to UTF-8 for log and console output. Bytes that do
// not convert become "?".
std::string scenarioTextToUtf8(std::string_view text, int charset);

}  // namespace vantrel
