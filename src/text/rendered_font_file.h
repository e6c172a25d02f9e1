#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"

namespace vantrel {

class CFileFactory;

// A view of one entry of a pre-rendered font file (".rft"). The file is
//   magic "rft0", "rft1", "rft2" or "rft3" (4 bytes),
//   an index of (entry start, entry size) pairs, unsigned 32-bit little-endian,
//     one per code of the version's range table, in table order,
//   the entries: each glyph one image file; "rft3" also has an information
//     entry (code 0) holding INI text, section FONT: CHARSET ("UTF-8" picks
//     the UTF-8 table), STRIKEOUT_SIZE, STRIKEOUT_POSITION, UNDERSCORE_SIZE,
//     UNDERSCORE_POSITION (pixels from the cell top), COLOR_32 (boolean).
// Positions, seeks, reads and the size are confined to the entry.
class CRenderedFontFile : public CFile {
  public:
    // One interval of codes, both ends included.
    struct CRange {
        uint16_t first;
        uint16_t last;
        uint32_t count() const { return uint32_t(last) - first + 1; }
    };
    using RangeTable = std::vector<CRange>;

    // Version numbers: 0 for "rft0", 1 for "rft1" and "rft2", 3 for "rft3".
    static constexpr int kNoVersion = -1;
    // Largest information entry read (it is a few lines of INI text).
    static constexpr uint32_t kMaxInformationSize = 64 * 1024;

    // The range table of a magic ("rft0".."rft3"); `utf8` picks the UTF-8
    // table of "rft3". Null for an unknown magic.
    static const RangeTable* rangeTable(const std::string& magic, bool utf8);
    // Position of the code's index entry: 4 + 8 * (codes in earlier ranges +
    // code - first code of its range); -1 when no range holds the code.
    static long indexPosition(const RangeTable& table, uint16_t code);
    // Forgets which "rft3" files were found to use the UTF-8 table (the
    // record is otherwise kept for the run; for tests and tools).
    static void forgetCharsets();

    explicit CRenderedFontFile(std::shared_ptr<CFileFactory> fileFactory);
    ~CRenderedFontFile() override;

    // Opens `name` (or `name` + ".rft") and makes this object a view of the
    // entry of `code`. True when the file does not open, its magic is
    // unknown, no range holds the code, or the index entry lies (points past
    // the end of the file).
    bool openEntry(const std::string& name, uint16_t code);

    std::unique_ptr<CFile> duplicate(bool share) const override;
    // A view of the whole file.
    bool open(const std::string& path) override;
    size_t read(void* buffer, size_t length) override;
    // SEEK_SET counts from the entry start, SEEK_END from its end; SEEK_CUR
    // that would leave the entry is refused (-1).
    int seek(long offset, int origin) override;
    // -1 when outside the entry.
    long tell() override;
    long size() override;
    int close() override;
    const std::string& path() const override { return m_name; }

    int getVersion() const { return m_version; }
    // Set for "rft2", whose glyph images are 32-bit colour.
    bool isColor() const { return m_color; }
    uint32_t getEntryStart() const { return m_entryStart; }
    uint32_t getEntrySize() const { return m_entrySize; }

  private:
    bool openUnderlying(const std::string& name);
    bool readIndexEntry(long position, uint32_t& start, uint32_t& size);
    bool readCharset(const std::string& name, bool& utf8);

    std::shared_ptr<CFileFactory> m_fileFactory;
    std::shared_ptr<CFile> m_file;
    long m_fileSize = 0;
    std::string m_name;
    uint32_t m_entryStart = 0;
    uint32_t m_entrySize = 0;
    int m_version = kNoVersion;
    bool m_color = false;
};

}  // namespace vantrel
