/*
 * Loads a shared object for a single call. candidates builds the file names to try, and
 * callNativeModule passes them to dlopen in order, looks up the method, calls it, copies the
 * answer and returns it through the module's Delete. CLoadedModule closes the handle on every
 * return path, after the copy is taken.
 */
#include "platform/native_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace vantrel {

namespace {

using MethodFunction = const char* (*)(const char*);
using DeleteFunction = void (*)(const char*);

// Unloads the module when the call is over, whichever way it ends.
class CLoadedModule {
  public:
    explicit CLoadedModule(void* handle) : m_handle(handle) {}
    ~CLoadedModule() {
        if (m_handle) dlclose(m_handle);
    }
    CLoadedModule(const CLoadedModule&) = delete;
    CLoadedModule& operator=(const CLoadedModule&) = delete;
    void* handle() const { return m_handle; }

  private:
    void* m_handle;
};

bool endsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".dll";
}

// The names to try, in order.
std::vector<std::string> candidates(std::string module) {
    // Backslashes become slashes so that a Windows-style relative path still resolves.
    std::replace(module.begin(), module.end(), '\\', '/');
    std::vector<std::string> names;
    auto add = [&names](const std::string& name) {
        // A bare name would make dlopen search the system folders only.
        if (name.find('/') == std::string::npos) {
            // The "./" form is tried first only when a file of that name exists relative to the
            // current directory.
            if (::access(name.c_str(), F_OK) == 0) names.push_back("./" + name);
        }
        names.push_back(name);
    };
    add(module);
    // Example: "plugins\Foo.DLL" gives "plugins/Foo.DLL" and then "plugins/Foo.so"; the ".dll"
    // check ignores case.
    if (endsWithDll(module)) add(module.substr(0, module.size() - 4) + ".so");
    return names;
}

}  // namespace

bool callNativeModule(const std::string& module, const std::string& method,
                      const std::string& param, std::string& result, std::string& error) {
    result.clear();
    error.clear();
    void* handle = nullptr;
    for (const std::string& name : candidates(module)) {
        handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        // The error kept is the one from the first candidate, not from the last.
        if (error.empty()) {
            const char* why = dlerror();
            error = why ? why : "";
        }
    }
    if (!handle) return true;
    CLoadedModule loaded(handle);

    // This clears any stale error so that the dlerror below reports only this lookup.
    dlerror();
    auto function = reinterpret_cast<MethodFunction>(dlsym(loaded.handle(), method.c_str()));
    if (!function) {
        const char* why = dlerror();
        // When dlerror gives no message, the method name itself becomes the error.
        error = why ? why : method;
        return true;
    }
    const char* answer = function(param.c_str());
    // A null answer counts as success with an empty result.
    if (!answer) return false;
    std::string copy(answer);
    auto release = reinterpret_cast<DeleteFunction>(dlsym(loaded.handle(), "Delete"));
    // Without Delete the copy is dropped and the result stays empty, yet the call still reports
    // success.
    if (!release) return false;
    release(answer);
    result = std::move(copy);
    return false;
}

}  // namespace vantrel
