/*
 * Keeps the bag in a function-local unique_ptr that the first instance() creates. Every typed
 * getter goes through one lookup template.
 */
#include "base/dynamic_variables.h"

#include <memory>

namespace vantrel {

namespace {
std::unique_ptr<CDynamicVariables>& slot() {
    static std::unique_ptr<CDynamicVariables> instance;
    return instance;
}

template <typename T>
T get(const std::unordered_map<std::string, CDynamicVariables::Value>& values,
      const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) return T{};
    // std::get checks the held alternative, so an int stored under a key and read with getBool
    // throws instead of converting.
    return std::get<T>(it->second);
}
}  // namespace

CDynamicVariables& CDynamicVariables::instance() {
    auto& p = slot();
    if (!p) p = std::make_unique<CDynamicVariables>();
    return *p;
}

void CDynamicVariables::destroy() {
    slot().reset();
}

int CDynamicVariables::getInt(const std::string& key) const {
    return get<int>(m_values, key);
}
bool CDynamicVariables::getBool(const std::string& key) const {
    return get<bool>(m_values, key);
}
std::string CDynamicVariables::getString(const std::string& key) const {
    return get<std::string>(m_values, key);
}
CDynamicVariables::StringMap CDynamicVariables::getStringMap(const std::string& key) const {
    return get<StringMap>(m_values, key);
}

}  // namespace vantrel
