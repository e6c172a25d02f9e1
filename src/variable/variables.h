#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "variable/variant.h"

namespace vantrel {

// Hash of variable names that also accepts string views, so lookups need no
// temporary string.
struct VariableNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// A table of named values. Names are byte strings compared exactly
// (case-sensitive); iteration order carries no meaning.
class CVariables {
  public:
    using Table = std::unordered_map<std::string, CVariant, VariableNameHash, std::equal_to<>>;

    CVariables() = default;
    CVariables(const CVariables&) = delete;
    CVariables& operator=(const CVariables&) = delete;
    virtual ~CVariables() = default;

    // The stored value, or null when there is no such name.
    virtual CVariant* findVariable(std::string_view name);
    // The value as a number / text; 0 / "" when there is no such name.
    virtual int32_t getNumber(std::string_view name);
    virtual std::string getString(std::string_view name);
    // Create the variable when needed, then set it.
    virtual void setNumber(std::string_view name, int32_t n);
    virtual void setString(std::string_view name, std::string_view s);
    // Removes the named variable; an empty name removes every variable.
    virtual void eraseVariable(std::string_view name);

    // This table's own variables.
    const Table& variables() const { return m_variables; }

  protected:
    CVariant* findOwn(std::string_view name);
    // The named variable of this table, created as the number 0 when missing.
    CVariant& ownVariable(std::string_view name);

  private:
    Table m_variables;
};

}  // namespace vantrel
