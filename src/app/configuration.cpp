/*
 * Holds the table of start-up settings and copies them into CDynamicVariables.
 * setConfigurationDefaults writes each entry's default. applyConfiguration then overlays values
 * from the WINDOWS section of a parsed INI. Defaults should be set first: for Int and Bool keys,
 * applyConfiguration falls back to the property's current value, and it leaves a String property
 * untouched when its key is absent or empty. configurationTable exposes the same static array to
 * other code, such as the mistake checker.
 */
#include "app/configuration.h"

#include <iterator>

#include "base/dynamic_variables.h"
#include "base/ini.h"

namespace vantrel {

namespace {
using T = ConfigurationEntry::Type;

// Bool rows keep their default in intDefault, where any nonzero value means true; String rows
// ignore intDefault and use textDefault.
const ConfigurationEntry kTable[] = {
    {"WIDTH", "ini.Width", T::Int, 800, nullptr},
    {"HEIGHT", "ini.Height", T::Int, 600, nullptr},
    {"SIDECUT", "ini.SideCut", T::Bool, 0, nullptr},
    {"SIDE_PICTURE", "ini.SidePicture", T::String, 0, ""},
    {"SURFACE_CACHE_SIZE", "ini.SurfaceCacheSize", T::Int, 0, nullptr},
    {"PREDICT_CACHE_SIZE", "ini.PredictCacheSize", T::Int, 67108864, nullptr},
    {"BOOT", "ini.Boot", T::String, 0, "main.iet"},
    {"CHARSET", "ini.Charset", T::String, 0, "Shift_JIS"},
    {"DEBUG_MODE", "ini.DebugMode", T::Int, 0, nullptr},
    {"DEBUG_LEVEL", "ini.DebugLevel", T::Int, 0, nullptr},
    {"DEBUG_SERVER", "ini.DebugServer", T::Int, 0, nullptr},
    {"SCREEN_SAVER", "ini.ScreenSaver", T::Bool, 0, nullptr},
    {"SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", T::String, 0, ""},
    {"SAVEPATH", "ini.SavePath", T::String, 0, ""},
    {"SAVEPATH_CSIDL", "ini.SavePathCSIDL", T::Int, -1, nullptr},
    {"FRAMELESS", "ini.Frameless", T::Bool, 0, nullptr},
    {"RESIZABLE", "ini.Resizable", T::Bool, 0, nullptr},
    {"FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", T::Bool, 0, nullptr},
    {"FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", T::Bool, 0, nullptr},
};

const char* const kSection = "WINDOWS";
}  // namespace

const ConfigurationEntry* configurationTable(size_t* count) {
    // count may be null when only the array is wanted; the array is static, so the returned
    // pointer stays valid.
    if (count) *count = std::size(kTable);
    return kTable;
}

void setConfigurationDefaults() {
    auto& dv = CDynamicVariables::instance();
    for (const auto& e : kTable) {
        switch (e.type) {
            case T::Int:
                dv.setInt(e.property, e.intDefault);
                break;
            case T::Bool:
                dv.setBool(e.property, e.intDefault != 0);
                break;
            case T::String:
                dv.setString(e.property, e.textDefault);
                break;
        }
    }
}

void applyConfiguration(const CIni& ini) {
    auto& dv = CDynamicVariables::instance();
    for (const auto& e : kTable) {
        switch (e.type) {
            case T::Int:
                // The current property is the fallback: with WIDTH absent, the value stays 800
                // after the defaults, or whatever an earlier apply wrote.
                dv.setInt(e.property, ini.getInt(kSection, e.iniKey, dv.getInt(e.property)));
                break;
            case T::Bool:
                dv.setBool(e.property, ini.getBool(kSection, e.iniKey, dv.getBool(e.property)));
                break;
            case T::String: {
                // A missing key and an empty value both keep the current value.
                std::string v = ini.getString(kSection, e.iniKey);
                if (!v.empty()) dv.setString(e.property, v);
                break;
            }
        }
    }
}

}  // namespace vantrel
