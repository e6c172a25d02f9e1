#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"

namespace vantrel {

// A file read by name either from disk or from ".pfs" pack archives.
//
// Open by name: a file on disk always wins; then the root archive; then, for a
// name with folders such as bg\sky.png, an archive named after a leading part
// of the name (bg or bg.pfs) whose index holds the rest (sky.png). Names that
// were looked for everywhere and not found go on a missing-name list, so that
// probing them again costs one hash lookup after the disk check.
//
// Archive indexes are read once and kept for the whole process (an index
// cache keyed by archive path, then by entry name: exact bytes, `\`
// separators, case-sensitive) until clearCache(). Entry data is never copied:
// reads go straight to the archive file at the entry's offset.
//
// Inside an entry, positions are relative to the entry: tell() is -1 outside
// [0, length]; seeking from the current position outside the entry is refused
// (returns 0 without moving); reads stop at the entry end.
class CPackFile : public CFile {
  public:
    // Where an entry lives: the physical file, the start offset in it and the
    // length. A file opened from disk is (empty path, 0, file length).
    class CHeader {
      public:
        CHeader() = default;
        CHeader(std::string path, uint32_t start, uint32_t length)
            : path(std::move(path)), start(start), length(length) {}
        std::string path;
        uint32_t start = 0;
        uint32_t length = 0;
    };

    using ArchiveKey = std::array<uint8_t, 20>;

    static constexpr const char* kArchiveExtension = ".pfs";
    static constexpr const char* kDefaultRootPath = "root.pfs";
    // Highest split-part number: root.pfs.000 ... root.pfs.999.
    static constexpr int kLastPart = 999;
    // Built-in key that scrambles "pf3" indexes (the SHA-1 digest of the text
    // "vantrel pf3 archive key"); games that use their own key pass it with
    // -archivekey and build their archives with the same key.
    static constexpr ArchiveKey kDefaultArchiveKey = {0xb9, 0xea, 0x82, 0x57, 0x03, 0x83, 0x68,
                                                      0xd7, 0xb9, 0xee, 0xd5, 0x5f, 0x72, 0xa2,
                                                      0x30, 0x7f, 0x1a, 0xa7, 0x89, 0x8f};

    CPackFile() = default;
    ~CPackFile() override;

    std::unique_ptr<CFile> duplicate(bool share) const override;
    bool open(const std::string& path) override;
    size_t read(void* buffer, size_t length) override;
    int seek(long offset, int origin) override;
    long tell() override;
    // The entry length; -1 when not open.
    long size() override;
    int close() override;
    // The physical file's identity with the entry's range.
    bool identity(CFileIdentity& out) override;

    // The physical file of the open entry ("" for a file opened from disk).
    virtual const std::string& physicalPath() const { return m_header.path; }
    // Mounts the archive and fills `names` with all its entry names (sorted).
    // Returns true when it does not mount.
    virtual bool listArchive(const std::string& archivePath, std::vector<std::string>& names);
    // Reads the archive's index into the cache (and, unless `part` is set,
    // merges its split parts .000-.999, later parts replacing earlier
    // entries). Returns true when it does not mount. A damaged archive stays
    // cached with an empty index, and later mounts of it report success.
    virtual bool mount(const std::string& archivePath, bool part);
    virtual bool mount(const std::string& archivePath) { return mount(archivePath, false); }

    // Opens the entry `name` (exact bytes, `\` separators) of one archive,
    // mounting it first. Returns true when the archive or the entry is absent.
    bool openArchiveEntry(const std::string& archivePath, const std::string& name);
    // The entry as it is being read: physical path, start and length.
    const CHeader& header() const { return m_header; }

    // Process-wide archive state (main thread only).
    static void setRootPath(const std::string& path);
    static const std::string& rootPath();
    static void setArchiveKey(const ArchiveKey& key);
    static const ArchiveKey& archiveKey();
    // Parses 40 hexadecimal digits into a key. Returns true when the text is
    // not exactly that.
    static bool parseArchiveKey(const std::string& hex, ArchiveKey& key);
    // Forgets every mounted archive index and the missing-name list.
    static void clearCache();

  protected:
    // Opens the physical file of `header` and positions it at the entry
    // start; the path becomes `name`. Returns true on failure.
    bool openEntry(const CHeader& header, const std::string& name);
    // Makes `target` refer to this object's stream and entry.
    void shareEntryInto(CPackFile& target) const;

  private:
    long entryEnd() const { return static_cast<long>(m_header.start) + m_header.length; }

    CHeader m_header;
};

// The pack file the engine uses everywhere.
class CVantrelPackFile : public CPackFile {
  public:
    CVantrelPackFile() = default;
    ~CVantrelPackFile() override;
    std::unique_ptr<CFile> duplicate(bool share) const override;
};

}  // namespace vantrel
