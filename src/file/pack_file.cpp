/*
 * Resolves a name to a file on disk or to an entry inside a ".pfs" archive, then reads that entry
 * through the archive's own stream using entry-relative positions. open() tries the disk first,
 * then the root archive, then archives named after leading folders of the name, mounting them on
 * demand. mount() reads each index once through loadIndex() into the process-wide state() and
 * merges split parts .000-.999. read(), seek() and tell() translate between the entry and the
 * physical file through m_header, so m_header must be set whenever a stream is attached. Except
 * for readAt(), a true bool result means failure or absence.
 */
#include "file/pack_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "debug/log.h"
#include "file/disk_path.h"
#include "file/pack_index.h"

namespace vantrel {

namespace {

using Index = std::unordered_map<std::string, CPackFile::CHeader>;

// Process-wide archive state: root archive, pf3 key, index cache and the
// names that were looked for everywhere and not found.
struct CArchiveState {
    // Looked up by open() before any folder-named archive; setRootPath() changes it without
    // touching indexes already cached.
    std::string rootPath = CPackFile::kDefaultRootPath;
    // Used to unscramble pf3 index blocks when they are mounted, so a change affects only archives
    // mounted after it.
    CPackFile::ArchiveKey key = CPackFile::kDefaultArchiveKey;
    // Archive path, as passed to mount(), mapped to its name-to-header index; split parts also get
    // their own entries here, under names such as root.pfs.003.
    std::unordered_map<std::string, Index> cache;
    // Holds names already in backslash form; open() consults it only after the disk and the root
    // archive, so a file that later appears on disk is still found.
    std::unordered_set<std::string> missing;
};

// A function-local static, constructed on first call, so the state exists before any caller uses
// it.
CArchiveState& state() {
    static CArchiveState instance;
    return instance;
}

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CFileCloser>;

// Unlike the other bool functions here, this returns true on success. It leaves the stream just
// past the bytes read, and loadIndex() relies on that when it reads the next word with plain
// fread.
bool readAt(std::FILE* file, uint64_t offset, void* buffer, size_t length) {
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, length, file) == length;
}

// Reads the index of the archive in `file` into `index`, with `archivePath`
// as every entry's physical path. Returns true when the file is not an
// archive or its index is damaged. Entries whose data would lie past the end
// of the file are left out.
bool loadIndex(std::FILE* file, const std::string& archivePath, Index& index) {
    struct stat st;
    // If the size cannot be read, the file is treated as not an archive.
    if (::fstat(fileno(file), &st) != 0) return true;
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

    uint8_t signature[kSignatureBytes];
    if (!readAt(file, 0, signature, sizeof signature)) return true;
    uint64_t base = 0;
    // The executable test looks only at the first two or three bytes; the archive signature is
    // then read again at the offset found.
    const bool windowsExe = signature[0] == 'M' && signature[1] == 'Z';
    const bool linuxExe = signature[0] == 0x7F && signature[1] == 'E' && signature[2] == 'L';
    if (windowsExe || linuxExe) {
        // An archive appended to an executable: a Windows executable keeps its
        // offset at byte 28 of its header or, when that is 0, in the last 4
        // bytes of the file; a Linux executable always in the last 4 bytes.
        uint8_t value[4];
        uint32_t offset = 0;
        if (windowsExe) {
            if (!readAt(file, 28, value, 4)) return true;
            offset = loadU32(value);
        }
        // Example: a Windows executable with zero in bytes 28-31 falls through to the trailing 4
        // bytes, as a Linux one always does.
        if (offset == 0) {
            // The size guard keeps fileSize - 4 from wrapping for files shorter than 4 bytes.
            if (fileSize < 4 || !readAt(file, fileSize - 4, value, 4)) return true;
            offset = loadU32(value);
        }
        base = offset;
        // Re-reading the signature at the base also leaves the stream at base + 3, where the next
        // word starts.
        if (!readAt(file, base, signature, sizeof signature)) return true;
    }
    if (signature[0] != 'p' || signature[1] != 'f' || signature[2] < '0' || signature[2] > '3') {
        return true;
    }
    const int version = signature[2] - '0';
    const std::string shownName = displayName(archivePath);

    uint8_t word[4];
    // For pf0 this word is the entry count; for pf1-pf3 it is the index block length.
    if (std::fread(word, 1, 4, file) != 4) {
        log(1, "アーカイブ %s の索引が途中で切れています。", shownName.c_str());
        return true;
    }
    const uint64_t indexStart = base + kSignatureBytes + 4;
    size_t outside = 0;
    // Computed in 64 bits, so start + length cannot wrap, and an entry ending exactly at the file
    // end is kept. A repeated name replaces the earlier entry.
    auto add = [&](std::string&& name, uint64_t start, uint32_t length) {
        if (start + length > fileSize) {
            ++outside;
            return;
        }
        index[std::move(name)] =
            CPackFile::CHeader(archivePath, static_cast<uint32_t>(start), length);
    };
    // Logs the number of dropped entries once per archive, on every path that has added records.
    auto reportOutside = [&]() {
        if (outside > 0) {
            log(1,
                "アーカイブ %s の %zu "
                "個のファイルがアーカイブの終わりを越えているため、読み込みません。",
                shownName.c_str(), outside);
        }
    };

    if (version == 0) {
        // Fixed records; offsets are relative to the archive base. A short
        // record ends loading; the entries before it stay.
        const uint32_t count = loadU32(word);
        uint8_t record[kPf0EntryBytes];
        for (uint32_t i = 0; i < count; ++i) {
            if (std::fread(record, 1, sizeof record, file) != sizeof record) {
                log(1, "アーカイブ %s の索引が途中で切れています（%u 個中 %u 個を読みました）。",
                    shownName.c_str(), count, i);
                reportOutside();
                // The archive still counts as damaged, so mount() reports failure, but its cache
                // entry keeps the entries read so far.
                return true;
            }
            const char* name = reinterpret_cast<const char*>(record);
            // strnlen stops at 260 bytes, so a name field without a NUL still yields at most 260
            // characters. pf0 offsets are relative to the archive base, which is why base is
            // added.
            add(std::string(name, strnlen(name, kPf0NameBytes)),
                base + loadU32(record + kPf0NameBytes), loadU32(record + kPf0NameBytes + 4));
        }
        reportOutside();
        return false;
    }

    const uint32_t indexLength = loadU32(word);
    // The min() keeps the subtraction from wrapping when the index start lies past the end.
    // Example: a 100-byte file with the index at 7 allows at most 93 bytes.
    if (indexLength > fileSize - std::min(fileSize, indexStart)) {
        log(1, "アーカイブ %s の索引の長さがファイルの大きさを越えています。", shownName.c_str());
        return true;
    }
    std::vector<uint8_t> block(indexLength);
    if (std::fread(block.data(), 1, block.size(), file) != block.size()) {
        log(1, "アーカイブ %s の索引が途中で切れています。", shownName.c_str());
        return true;
    }
    // Exclusive-or with the current process key; the archive must have been written with that same
    // key for the block to parse.
    if (version == 3) scrambleIndexBlock(block.data(), block.size(), state().key);
    std::vector<CPackIndexEntry> entries;
    // Unlike the pf0 path, a malformed block adds nothing here, so the cached index stays empty.
    if (readIndexBlock(version, block.data(), block.size(), entries)) {
        log(1, "アーカイブ %s の索引が壊れています。", shownName.c_str());
        return true;
    }
    index.reserve(entries.size());
    // The physical path stored in pf2/pf3 entries is not used: every entry points at this archive
    // file, and its start is taken as an absolute file offset without adding base.
    for (CPackIndexEntry& entry : entries) add(std::move(entry.name), entry.start, entry.length);
    reportOutside();
    return false;
}

// Numbers of the split parts of an archive found in its folder: names equal
// to the archive's own name (ignoring ASCII case) followed by ".000"-".999".
std::vector<bool> partsOnDisk(const std::string& diskPath) {
    std::vector<bool> present(CPackFile::kLastPart + 1, false);
    const size_t slash = diskPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : diskPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? diskPath : diskPath.substr(slash + 1);
    for (const std::string& name : folderEntries(folder)) {
        // Example: for base root.pfs, ROOT.PFS.007 has 12 = 8 + 4 characters and digits 007, so it
        // marks part 7.
        if (name.size() != base.size() + 4 || name[base.size()] != '.') continue;
        const std::string digits = name.substr(base.size() + 1);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        if (equalsIgnoringAsciiCase(name.substr(0, base.size()), base)) {
            present[static_cast<size_t>(std::stoi(digits))] = true;
        }
    }
    return present;
}

std::string partName(const std::string& archivePath, int number) {
    char suffix[8];
    // Always three digits for 0-999; for example 7 becomes .007, which fits the 8-byte buffer.
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return archivePath + suffix;
}

}  // namespace

CPackFile::~CPackFile() = default;

// The header is copied as well, so the copy's tell(), seek() and read() stay relative to the same
// entry as the stream it shares.
void CPackFile::shareEntryInto(CPackFile& target) const {
    shareInto(target);
    target.m_header = m_header;
}

std::unique_ptr<CFile> CPackFile::duplicate(bool share) const {
    auto copy = std::make_unique<CPackFile>();
    // Without sharing, the copy is a new, unopened file.
    if (share) shareEntryInto(*copy);
    return copy;
}

bool CPackFile::open(const std::string& path) {
    // Closing first resets m_header, so a failed open leaves no stale entry range.
    close();
    std::string name = path;
    // Index keys use backslashes, so slashes in the requested name are converted; the disk check
    // below still uses the name as given.
    std::replace(name.begin(), name.end(), '/', '\\');

    // A file on disk always wins over the archives.
    if (!CFile::open(path)) {
        // Opened from disk: the header covers the whole file from offset 0, so the entry-relative
        // methods act as plain file access. The base size is used because m_header was just reset,
        // and max() turns a -1 into length 0.
        m_header = CHeader(std::string(), 0, static_cast<uint32_t>(std::max(0L, CFile::size())));
        return false;
    }

    CArchiveState& archives = state();
    // mount() returns false on success, including when the root index is already cached.
    if (!mount(archives.rootPath)) {
        const Index& root = archives.cache[archives.rootPath];
        const auto found = root.find(name);
        if (found != root.end()) return openEntry(found->second, path);
    }

    // Without a backslash there is no leading folder to name an archive, and a name already known
    // to be missing stops here.
    if (name.find('\\') == std::string::npos || archives.missing.count(name) != 0) return true;

    // An archive named after a leading part of the name holds the rest:
    // first among the archives already mounted, then on disk.
    auto openFrom = [&](const Index& index, const std::string& rest) {
        // An empty optional means the name is not in this index, so the search goes on; otherwise
        // openEntry()'s result ends the search, failure included.
        const auto found = index.find(rest);
        return found == index.end() ? std::optional<bool>() : openEntry(found->second, path);
    };
    const std::string extension = kArchiveExtension;
    // Shortest prefix first: for bg\sub\sky.png it tries bg with rest sub\sky.png, then bg\sub
    // with rest sky.png. Each prefix is tried as a cached key itself and with .pfs appended.
    for (size_t sep = name.find('\\'); sep != std::string::npos; sep = name.find('\\', sep + 1)) {
        const std::string prefix = name.substr(0, sep);
        auto cached = archives.cache.find(prefix);
        if (cached == archives.cache.end()) cached = archives.cache.find(prefix + extension);
        if (cached == archives.cache.end()) continue;
        if (auto result = openFrom(cached->second, name.substr(sep + 1))) return *result;
    }
    for (size_t sep = name.find('\\'); sep != std::string::npos; sep = name.find('\\', sep + 1)) {
        std::string archive = name.substr(0, sep);
        // The bare prefix is tried first, then the .pfs form. A bare prefix naming a file that is
        // not an archive fails to mount the first time, so the .pfs form is tried.
        if (mount(archive)) {
            archive += extension;
            if (mount(archive)) continue;
        }
        // The cache entry exists here because mount() either just succeeded or found it cached.
        if (auto result = openFrom(archives.cache[archive], name.substr(sep + 1))) return *result;
    }

    // Reached only after every prefix has failed, so only names containing a backslash are
    // recorded.
    archives.missing.insert(name);
    return true;
}

bool CPackFile::openEntry(const CHeader& header, const std::string& name) {
    // Each entry opens its own handle on the physical archive. On a failed seek, that handle is
    // closed here because it was never attached.
    std::FILE* file = openDiskFile(header.path);
    if (!file) return true;
    if (std::fseek(file, static_cast<long>(header.start), SEEK_SET) != 0) {
        std::fclose(file);
        return true;
    }
    attachStream(file, name);
    // Set after attaching, so the entry range matches the stream that read() and seek() use.
    m_header = header;
    return false;
}

bool CPackFile::openArchiveEntry(const std::string& archivePath, const std::string& name) {
    close();
    if (mount(archivePath)) return true;
    const Index& index = state().cache[archivePath];
    const auto found = index.find(name);
    // No disk or root lookup: only this archive's index is searched, with the name exactly as
    // given.
    return found == index.end() || openEntry(found->second, name);
}

size_t CPackFile::read(void* buffer, size_t length) {
    const long position = tell();
    if (position < 0) return 0;
    // Example: an entry of 100 bytes read at position 90 with a 50-byte request reads 10 bytes; an
    // invalid position reads nothing.
    const size_t left = static_cast<size_t>(m_header.length - position);
    return CFile::read(buffer, std::min(length, left));
}

int CPackFile::seek(long offset, int origin) {
    if (!isOpen()) return -1;
    switch (origin) {
        case SEEK_SET:
            // SEEK_SET and SEEK_END are not range checked. A target outside the entry later shows
            // as tell() == -1, and read() then returns 0.
            return CFile::seek(static_cast<long>(m_header.start) + offset, SEEK_SET);
        case SEEK_CUR: {
            // Uses the physical position, compared against the absolute entry bounds start to
            // start + length.
            const long target = CFile::tell() + offset;
            if (target < static_cast<long>(m_header.start) || target > entryEnd()) return 0;
            return CFile::seek(target, SEEK_SET);
        }
        case SEEK_END:
            return CFile::seek(entryEnd() + offset, SEEK_SET);
        default:
            return -1;
    }
}

long CPackFile::tell() {
    const long position = CFile::tell();
    if (position < 0) return -1;
    // Example: start 1000, length 50. Physical positions 1000-1050 map to 0-50, so 1030 gives 30;
    // any other position gives -1.
    const long relative = position - static_cast<long>(m_header.start);
    if (relative < 0 || relative > static_cast<long>(m_header.length)) return -1;
    return relative;
}

long CPackFile::size() {
    return isOpen() ? static_cast<long>(m_header.length) : -1;
}

bool CPackFile::identity(CFileIdentity& out) {
    // The entry range tells apart entries that share one physical archive file.
    if (CFile::identity(out)) return true;
    out.start = m_header.start;
    out.length = m_header.length;
    return false;
}

int CPackFile::close() {
    m_header = CHeader();
    return CFile::close();
}

bool CPackFile::listArchive(const std::string& archivePath, std::vector<std::string>& names) {
    names.clear();
    if (mount(archivePath)) return true;
    const Index& index = state().cache[archivePath];
    names.reserve(index.size());
    for (const auto& entry : index) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return false;
}

bool CPackFile::mount(const std::string& archivePath, bool part) {
    CArchiveState& archives = state();
    // Any cached archive counts as mounted, including a damaged one whose index is empty.
    if (archives.cache.count(archivePath) != 0) return false;
    std::string diskPath;
    FilePtr file(openDiskFile(archivePath, &diskPath));
    if (!file) return true;
    // Entered before reading: a damaged archive stays cached with an empty index.
    Index& index = archives.cache[archivePath];
    // The failure is reported only this once; later calls return false from the check above.
    if (loadIndex(file.get(), archivePath, index)) return true;
    file.reset();
    // A part is never searched for parts of its own.
    if (part) return false;

    // Split parts: every number is tried, gaps do not stop the search, and a
    // later part replaces entries of the same name.
    const std::vector<bool> present = partsOnDisk(diskPath);
    for (int number = 0; number <= kLastPart; ++number) {
        const std::string partPath = partName(archivePath, number);
        // A part counts if its name was listed on disk or if it is already cached.
        if (!present[static_cast<size_t>(number)] && archives.cache.count(partPath) == 0) continue;
        if (mount(partPath, true)) continue;
        // index stays valid while the part's entry is inserted, because unordered_map insertion
        // does not move elements. Headers keep the part file as their physical path. Example:
        // a.png present in both .000 and .002 is read from .002.
        for (const auto& entry : archives.cache[partPath]) index[entry.first] = entry.second;
    }
    return false;
}

void CPackFile::setRootPath(const std::string& path) {
    state().rootPath = path;
}

const std::string& CPackFile::rootPath() {
    return state().rootPath;
}

// Only archives mounted afterwards use the new key; indexes already cached keep theirs until
// clearCache().
void CPackFile::setArchiveKey(const ArchiveKey& key) {
    state().key = key;
}

const CPackFile::ArchiveKey& CPackFile::archiveKey() {
    return state().key;
}

bool CPackFile::parseArchiveKey(const std::string& hex, ArchiveKey& key) {
    // Two hex digits per key byte over 20 bytes, so exactly 40 characters are required.
    if (hex.size() != key.size() * 2) return true;
    ArchiveKey parsed{};
    for (size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return true;
        }
        // High nibble first: the digits 4 then b give 0x4b in byte 0.
        parsed[i / 2] = static_cast<uint8_t>(parsed[i / 2] << 4 | digit);
    }
    // `key` is written only after every digit has parsed, so a failed parse leaves it unchanged.
    key = parsed;
    return false;
}

void CPackFile::clearCache() {
    // Split parts are forgotten too, since they are cached under their own paths.
    state().cache.clear();
    state().missing.clear();
}

CVantrelPackFile::~CVantrelPackFile() = default;

std::unique_ptr<CFile> CVantrelPackFile::duplicate(bool share) const {
    auto copy = std::make_unique<CVantrelPackFile>();
    // Creates the derived type, so a duplicate keeps the engine's pack file class.
    if (share) shareEntryInto(*copy);
    return copy;
}

}  // namespace vantrel
