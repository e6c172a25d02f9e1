/*
 * The plain variable table that the derived stores build on: a map from name to CVariant. Reads
 * treat a missing name as 0 or "", and writes create the entry on first use.
 */
#include "variable/variables.h"

namespace vantrel {

CVariant* CVariables::findOwn(std::string_view name) {
    const auto it = m_variables.find(name);
    return it == m_variables.end() ? nullptr : &it->second;
}

CVariant& CVariables::ownVariable(std::string_view name) {
    if (CVariant* existing = findOwn(name)) return *existing;
    // The lookup comes first, so an existing entry is returned without building a std::string key.
    return m_variables.try_emplace(std::string(name)).first->second;
}

CVariant* CVariables::findVariable(std::string_view name) {
    return findOwn(name);
}

int32_t CVariables::getNumber(std::string_view name) {
    const CVariant* value = findOwn(name);
    return value ? value->getNumber() : 0;
}

std::string CVariables::getString(std::string_view name) {
    const CVariant* value = findOwn(name);
    return value ? value->getString() : std::string();
}

void CVariables::setNumber(std::string_view name, int32_t n) {
    ownVariable(name).setNumber(n);
}

void CVariables::setString(std::string_view name, std::string_view s) {
    ownVariable(name).setString(s);
}

void CVariables::eraseVariable(std::string_view name) {
    // An empty name erases every variable.
    if (name.empty()) {
        m_variables.clear();
        return;
    }
    const auto it = m_variables.find(name);
    if (it != m_variables.end()) m_variables.erase(it);
}

}  // namespace vantrel
