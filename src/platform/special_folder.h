#pragma once

#include <string>

namespace vantrel {

// Windows special-folder numbers that games put in SAVEPATH_CSIDL.
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,  // documents
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_COMMON_APPDATA = 0x0023,
};

// Folder for a special-folder number, following the XDG base directories:
// documents and desktop come from the XDG user folders (or ~/Documents,
// ~/Desktop); every other number, and any failed lookup, gives the XDG data
// folder ($XDG_DATA_HOME or ~/.local/share). Never the file-system root: ""
// only when there is no home folder at all.
std::string specialFolderPath(int csidl);

}  // namespace vantrel
