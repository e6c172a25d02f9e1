/*
 * Finds the disk path for a game data name by trying its spellings in turn: `/` separators, a
 * component-by-component case-insensitive match through the folder index, then the Shift_JIS bytes
 * converted to UTF-8, exactly and matched. resolve builds the candidates and stops at the first
 * one its predicate accepts. openDiskFile's predicate opens the file and refuses folders;
 * findOnDisk's only checks that the path exists.
 */
#include "file/disk_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "base/charset.h"
#include "file/folder_index.h"

namespace vantrel {

namespace {

// resolve tries the Shift_JIS conversion only for names with a byte of 0x80 or above.
bool hasHighByte(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return true;
    }
    return false;
}

// An empty folder yields the bare name, so relative paths stay relative, and a folder ending in
// `/` (such as the root) gets no second slash: join("/", "a") is "/a" and join("a", "b") is "a/b".
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Walks `path` (with `/` separators) component by component; a component that
// does not exist as written is replaced by the entry of its folder that equals
// it ignoring ASCII case (the smallest such name when several do).
// "" when some component has no match.
std::string matchIgnoringCase(const std::string& path) {
    if (path.empty()) return {};
    const bool absolute = path[0] == '/';
    std::string current = absolute ? "/" : "";
    size_t i = absolute ? 1 : 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty()) continue;
        const std::string next = join(current, part);
        // `.` and `..` are kept as written because folderEntries leaves them out, so the index
        // could never match them.
        if (part == "." || part == ".." || exists(next)) {
            current = next;
            continue;
        }
        // Example: for "Data/Title.OGG" with only "data/title.ogg" on disk, "Data" is looked up in
        // "" and becomes "data". Then "Title.OGG" is looked up in "data" and becomes "title.ogg".
        const std::string best = findInFolderIgnoringCase(current, part);
        if (best.empty()) return {};
        current = join(current, best);
    }
    return current;
}

// A Shift_JIS path converted to UTF-8 with `/` separators. The path is split
// with the lead-byte rule so that a trail byte 0x5C is not taken for `\`.
bool shiftJisPathToUtf8(const std::string& name, std::string& out) {
    out.clear();
    std::string part;
    auto flush = [&]() {
        std::string converted;
        if (shiftJisToUtf8(part, converted)) return true;
        out += converted;
        part.clear();
        return false;
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A byte for which leadByteLength reports 1 is copied together with the byte after it, so
        // that following byte is never checked as a separator.
        if (leadByteLength(c, kShiftJis) == 1 && i + 1 < name.size()) {
            part += name[i];
            part += name[++i];
        } else if (c == '\\' || c == '/') {
            if (flush()) return true;
            out += '/';
        } else {
            part += name[i];
        }
    }
    return flush();
}

// Tries every disk form of `name` in order and returns the first that `accept`
// takes; "" when none does.
std::string resolve(const std::string& name,
                    const std::function<bool(const std::string&)>& accept) {
    const std::string plain = toDiskSeparators(name);
    if (plain.empty()) return {};
    if (accept(plain)) return plain;
    const std::string matched = matchIgnoringCase(plain);
    if (!matched.empty() && matched != plain && accept(matched)) return matched;
    if (!hasHighByte(name)) return {};
    std::string utf8;
    // A failed conversion, or one that left the bytes unchanged, gives nothing new to try.
    if (shiftJisPathToUtf8(name, utf8) || utf8 == plain) return {};
    if (accept(utf8)) return utf8;
    const std::string utf8Matched = matchIgnoringCase(utf8);
    if (!utf8Matched.empty() && utf8Matched != utf8 && accept(utf8Matched)) return utf8Matched;
    return {};
}

}  // namespace

// Only A–Z are folded; bytes of 0x80 and above compare exactly, so multi-byte characters are never
// altered.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // An empty folder name lists the current folder. readdir gives the entries in no set order.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::string toDiskSeparators(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::FILE* openDiskFile(const std::string& name, std::string* diskPath) {
    std::FILE* file = nullptr;
    // Each candidate is opened in turn. A failed fopen leaves `file` null, and a folder that did
    // open is closed again, so once resolve returns, only the accepted candidate's stream is open.
    const std::string found = resolve(name, [&](const std::string& path) {
        file = std::fopen(path.c_str(), "rb");
        if (!file) return false;
        struct stat st;
        if (::fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fclose(file);
            file = nullptr;
            return false;
        }
        return true;
    });
    if (file && diskPath) *diskPath = found;
    return file;
}

std::string findOnDisk(const std::string& name) {
    // Here any existing path is accepted, folders included.
    return resolve(name, exists);
}

}  // namespace vantrel
