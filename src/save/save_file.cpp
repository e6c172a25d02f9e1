/*
 * Frames a serialized object as a save file and moves such files between memory and the save-data
 * folder. encode prepends the 8-byte header, and decode checks and strips it, returning a view
 * into the given bytes. pathOf turns a scenario name into a disk path and refuses names that leave
 * the folder; write and read both go through it and both return true on failure.
 */
#include "save/save_file.h"

#include <cstdio>
#include <cstring>

#include "base/dynamic_variables.h"
#include "file/atomic_write.h"
#include "file/disk_path.h"

namespace vantrel::save_file {

namespace {
// Rejects empty names, absolute ones, a drive letter (':' as the second character), and any
// '/'-separated part that is exactly "..". "a/../b" fails at its second part, while "a..b" passes
// because the part must equal ".." whole.
bool staysInsideFolder(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Versions are little-endian: the bytes E8 03 00 00 that encode writes give 0xE8 | 0x03 << 8 =
// 1000.
uint32_t little32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}
}  // namespace

std::string encode(char kind, std::string_view object) {
    std::string out;
    out.reserve(kHeaderSize + object.size());
    out.append("BOW", 3);
    out += kind;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((kVersion >> shift) & 0xff);
    out.append(object);
    return out;
}

bool decode(std::string_view bytes, Contents& contents) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, 3) != "BOW") return false;
    const uint32_t version = little32(bytes.data() + 4);
    // Only the hundreds must agree: 1042 / 100 = 10 = 1000 / 100 passes, while 1100 gives 11 and
    // fails.
    if (version / 100 != kVersion / 100) return false;
    contents.kind = bytes[3];
    contents.version = version;
    contents.object = bytes.substr(kHeaderSize);
    return true;
}

std::string pathOf(const std::string& name) {
    const std::string relative = toDiskSeparators(name);
    if (!staysInsideFolder(relative)) return std::string();
    const std::string folder = CDynamicVariables::instance().getString("SaveDataPath");
    return folder.empty() ? relative : folder + "/" + relative;
}

bool write(const std::string& name, std::string_view bytes) {
    const std::string path = pathOf(name);
    // A refused name counts as a failure, and no file is touched.
    if (path.empty()) return true;
    // Short-circuit: when creating the folders reports failure (true), no write is attempted.
    return createParentFolders(path) || writeFileAtomically(path, bytes);
}

bool read(const std::string& name, std::string& bytes) {
    const std::string path = pathOf(name);
    if (path.empty()) return true;
    std::FILE* file = openDiskFile(path);
    // A file that does not open is reported as a failure with `bytes` unchanged; `bytes` is
    // cleared only once the file is open.
    if (!file) return true;
    bytes.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    // ferror tells a read error apart from end of file; the file is closed before returning in
    // either case.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed;
}

}  // namespace vantrel::save_file
