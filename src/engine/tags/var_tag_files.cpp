// The `var` tag's functions on files and installed fonts.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "base/dynamic_variables.h"
#include "base/text_encoding.h"
#include "engine/tags/var_tag.h"
#include "engine/vantrel.h"
#include "file/disk_path.h"
#include "file/pack_file.h"
#include "text/installed_fonts.h"
#include "variable/digests.h"
#include "variable/time_format.h"

namespace vantrel {

namespace {

// A file name from a scenario stays inside the folder it is resolved from:
// absolute names, drive names and ".." steps are refused.
bool staysInsideFolder(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// `name` inside the save-data folder (relative to the game folder, the
// current folder, when no save folder is set).
std::string inSaveFolder(const std::string& name) {
    const std::string folder = CDynamicVariables::instance().getString("SaveDataPath");
    return folder.empty() ? name : folder + "/" + name;
}

// The disk path of the save-folder file `name`; "" when it does not open.
std::string openableSaveFile(const std::string& name) {
    if (!staysInsideFolder(name)) return std::string();
    std::string path;
    std::FILE* file = openDiskFile(inSaveFolder(name), &path);
    if (!file) return std::string();
    std::fclose(file);
    return path;
}

}  // namespace

void CVarTag::fileExist() {
    const std::string name(m_block.get("file"));
    bool exists;
    if (flag("save")) {
        exists = !openableSaveFile(name).empty();
    } else {
        CVantrelPackFile file;
        exists = staysInsideFolder(name) && !file.open(name);
    }
    m_variables.setNumber(m_name, exists ? 1 : 0);
}

void CVarTag::fileUpdateTime() {
    const std::string path = openableSaveFile(std::string(m_block.get("file")));
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        m_variables.setString(m_name, m_block.get("noexist"));
        return;
    }
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    m_variables.setString(m_name, formatTime(m_block.get("format"), local, charset()));
}

void CVarTag::fileCrc() {
    // A plain file of the game folder (the current folder); archives are
    // not searched.
    const std::string name(m_block.get("file"));
    std::string result;
    uint32_t crc = 0;
    if (staysInsideFolder(name)) {
        std::string path;
        if (std::FILE* file = openDiskFile(name, &path)) {
            std::fclose(file);
            if (!fileCrc32(path, crc)) result = formatCrc(crc, flag("zerox"), flag("caps"));
        }
    }
    m_variables.setString(m_name, result);
}

void CVarTag::font() {
    std::vector<std::string> faces;
    enumerateFontFaces(faces, false, false, flag("monospace"), false);
    const bool vertical = flag("vertical");
    std::vector<std::string> items;
    for (const std::string& face : faces) {
        if ((!face.empty() && face[0] == '@') != vertical) continue;
        // Installed names are UTF-8; other scenarios get them in their own
        // character set so that they compare with their own texts.
        if (charset() != kUtf8)
            items.push_back(convertEncodingSkippingErrors(charset() == kEucJp ? "EUC-JP" : "CP932",
                                                          "UTF-8", face));
        else
            items.push_back(face);
    }
    storeArray(items);
}

}  // namespace vantrel
