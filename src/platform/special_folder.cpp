/*
 * Maps a special-folder number to a path using the environment and the XDG files. homeFolder gives
 * HOME or the password-database entry. xdgBase uses an absolute base variable or falls back to a
 * folder under home, and xdgUserFolder scans user-dirs.dirs for one name. specialFolderPath picks
 * among these, falls back to the data folder and trims trailing slashes.
 */
#include "platform/special_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vantrel {

namespace {
std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    // An empty or unset HOME falls back to the password entry of the current user.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// XDG folders must be absolute; relative values are ignored.
std::string xdgBase(const char* variable, const char* fallback) {
    std::string v = environment(variable);
    if (!v.empty() && v[0] == '/') return v;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// Looks up NAME="..." in user-dirs.dirs; "$HOME" at the start is expanded.
std::string xdgUserFolder(const char* name, const char* fallback) {
    std::string home = homeFolder();
    std::string config = xdgBase("XDG_CONFIG_HOME", ".config");
    if (!config.empty()) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line, prefix = std::string(name) + "=\"";
        while (std::getline(in, line)) {
            // Lines that do not start with NAME=" are skipped, including comments.
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            size_t end = line.find('"', prefix.size());
            // Only the first matching line counts. An unterminated quote, a relative value or
            // "$HOME" without a home folder ends the scan, and the fallback under home is used.
            if (end == std::string::npos) break;
            std::string value = line.substr(prefix.size(), end - prefix.size());
            // Example: XDG_DOCUMENTS_DIR="$HOME/Docs" with HOME=/home/u gives /home/u/Docs.
            if (value.compare(0, 5, "$HOME") == 0) {
                if (home.empty()) break;
                value = home + value.substr(5);
            }
            if (!value.empty() && value[0] == '/') return value;
            break;
        }
    }
    return home.empty() ? std::string() : home + "/" + fallback;
}
}  // namespace

std::string specialFolderPath(int csidl) {
    std::string path;
    switch (csidl) {
        case CSIDL_PERSONAL:
            path = xdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
            break;
        case CSIDL_DESKTOP:
            path = xdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
            break;
        default:
            break;
    }
    // Any other number, or an empty user-folder result, takes the data folder; this is still empty
    // when there is no home folder.
    if (path.empty()) path = xdgBase("XDG_DATA_HOME", ".local/share");
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace vantrel
