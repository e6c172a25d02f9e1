#pragma once

#include <string>

namespace vantrel {

// Calls one exported function of a native module (a shared object):
//   extern "C" const char* method(const char* param);
// A non-null result is copied and handed back to the module's export
//   extern "C" void Delete(const char* result);
// A module without "Delete" cannot take its memory back, so its result is
// discarded and the call answers "". The module is unloaded after every call.
//
// `module` uses '/' or '\'. A name without a folder is first looked for in the
// current directory (the game folder), then where the system loader looks; a
// name ending in ".dll" that does not load is tried again with ".so".
// Returns true when the module does not load or has no such function, with
// the reason in `error`; `result` is then "".
bool callNativeModule(const std::string& module, const std::string& method,
                      const std::string& param, std::string& result, std::string& error);

}  // namespace vantrel
