#pragma once

#include <string>

namespace vantrel {

class CIni;

// One start-up setting: a key of section WINDOWS in `system.ini` and the
// property of CDynamicVariables that holds it.
struct ConfigurationEntry {
    enum class Type { Int, Bool, String };
    const char* iniKey;
    const char* property;
    Type type;
    int intDefault;           // Int and Bool
    const char* textDefault;  // String
};

// The settings in the order in which they are read.
const ConfigurationEntry* configurationTable(size_t* count);

// Gives every configuration property its default value.
void setConfigurationDefaults();

// Overwrites each property, in table order, from section WINDOWS of `ini`,
// keeping the current value where the file has none.
void applyConfiguration(const CIni& ini);

}  // namespace vantrel
