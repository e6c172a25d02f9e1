// The onSave and onLoad hooks without the Lua bridge: no handler can be set,
// so there is nothing to call.
#include "engine/vantrel.h"

namespace vantrel {

void CVantrel::runLuaFileHook(std::string&, const char*, const std::string&) {}

}  // namespace vantrel
