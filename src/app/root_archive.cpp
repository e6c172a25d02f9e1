/*
 * Picks a root archive from a folder listing and rewrites a path's extension. hasExtension lowers
 * both the name and its base, so all matching ignores ASCII letter case.
 */
#include "app/root_archive.h"

#include <map>

namespace vantrel {

namespace {
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool hasExtension(const std::string& name, const char* ext, std::string* base) {
    std::string l = lower(name);
    size_t n = std::char_traits<char>::length(ext);
    // The name must be longer than the extension, so a file called just ".exe" has no base and
    // never matches.
    if (l.size() <= n || l.compare(l.size() - n, n, ext) != 0) return false;
    if (base) *base = l.substr(0, l.size() - n);
    return true;
}
}  // namespace

std::string chooseWindowsGameArchive(const std::vector<std::string>& names) {
    std::map<std::string, std::string> executables;  // lower-case base -> name
    for (const auto& n : names) {
        std::string base;
        if (hasExtension(n, ".exe", &base)) executables[base] = n;
    }
    std::vector<std::string> archives;
    for (const auto& n : names) {
        std::string base;
        if (hasExtension(n, ".pfs", &base) && executables.count(base)) archives.push_back(n);
    }
    if (archives.size() == 1) return archives.front();
    // Example: "Game.exe" and "GAME.pfs" give "GAME.pfs". Two such pairs give "", and so does a
    // folder with no pair and two executables of different base.
    if (archives.empty() && executables.size() == 1) return executables.begin()->second;
    return {};
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash, or at the start of the file name, is no extension: "/a.b/run"
    // and "/g/.cfg" get the extension appended, while "/g/run.bin" becomes "/g/run.pfs".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace vantrel
