#pragma once

#include <functional>
#include <string>

namespace vantrel {

// Looks at the raw text of a scenario for what the reader drops without a
// word: a tag without its `]` (the reader runs on to the next `]`, taking the
// text between as parameters, or drops the tag at the end of the file) and a
// quoted value without its closing quote (it runs on to the next quote, or to
// the end of the file). Comments, escapes, multi-byte characters and `lua`
// blocks are stepped over as the reader does. `report` gets the line where
// the faulty tag or quote begins, the line of the `]` where the reader ends
// the tag it makes of it (the blocks between carry the fault, not mistakes of
// their own) and an English message (UTF-8).
using TextFaultReport = std::function<void(int line, int lastLine, const std::string& message)>;
void scanScenarioText(const std::string& content, int charset, const TextFaultReport& report);

}  // namespace vantrel
