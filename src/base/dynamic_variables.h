#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <variant>

namespace vantrel {

// Process-wide property bag holding the paths and the `ini.*` configuration.
// A getter of a missing key returns 0, false or ""; a getter of a key that
// holds another type throws std::bad_variant_access.
class CDynamicVariables {
  public:
    using StringMap = std::map<std::string, std::string>;
    using Value = std::variant<int, bool, std::string, StringMap>;

    static CDynamicVariables& instance();
    // Destroys the instance; the next instance() creates a fresh one.
    static void destroy();

    void setBool(const std::string& key, bool value) { m_values[key] = value; }
    void setInt(const std::string& key, int value) { m_values[key] = value; }
    void setString(const std::string& key, std::string value) { m_values[key] = std::move(value); }
    void setStringMap(const std::string& key, StringMap value) { m_values[key] = std::move(value); }

    int getInt(const std::string& key) const;
    bool getBool(const std::string& key) const;
    std::string getString(const std::string& key) const;
    // Missing key: empty map.
    StringMap getStringMap(const std::string& key) const;

    bool has(const std::string& key) const { return m_values.count(key) != 0; }

  private:
    std::unordered_map<std::string, Value> m_values;
};

}  // namespace vantrel
