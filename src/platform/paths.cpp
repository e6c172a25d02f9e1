#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/special_folder.h"

namespace vantrel {

namespace {
std::string withoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string slashes(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Creates every folder that ends before a '/' of `path`; errors are ignored.
void createParentFolders(const std::string& path) {
    for (size_t i = path.find('/'); i != std::string::npos; i = path.find('/', i + 1)) {
        if (i == 0) continue;
        ::mkdir(path.substr(0, i).c_str(), 0777);
    }
}
}  // namespace

bool createFileWithFolders(const std::string& rawPath, std::FILE** file) {
    if (file) *file = nullptr;
    std::string path = slashes(rawPath);
    createParentFolders(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return true;
    if (file)
        *file = f;
    else
        std::fclose(f);
    return false;
}

std::string executablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string parentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string chooseGameDataPath(const std::string& candidate, const std::string& applicationPath) {
    std::error_code ec;
    if (!candidate.empty() && std::filesystem::is_directory(candidate, ec)) {
        auto abs = std::filesystem::absolute(candidate, ec);
        if (!ec) return withoutTrailingSlash(abs.lexically_normal().string());
    }
    return parentFolder(applicationPath);
}

std::string chooseSaveDataPath(const std::string& gameDataPath, const std::string& savePath,
                               int csidl) {
    if (savePath.empty()) return gameDataPath;
    std::string sub = slashes(savePath);
    std::string base = csidl < 0 ? gameDataPath : specialFolderPath(csidl);
    // Without any home folder the saves stay in the game folder rather than
    // at the file-system root.
    if (base.empty()) base = gameDataPath;
    std::string folder = withoutTrailingSlash(base + "/" + sub);
    // Only the folders are made: no probe file is written, so an existing file
    // of any name in the save folder is never touched.
    createParentFolders(folder + "/");
    return folder;
}

}  // namespace vantrel
