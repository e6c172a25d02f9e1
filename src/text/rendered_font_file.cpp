/*
 * Serves one glyph or information entry of a pre-rendered font file as if it were a whole file.
 * openEntry opens the underlying file through the factory and reads the four-byte magic. It picks
 * a range table, for "rft3" after reading the information entry's CHARSET, which is remembered per
 * name in a process-wide map. It then turns the code into an index position, reads the entry's
 * start and size, and seeks to the start. After that, read, seek, tell and size shift positions by
 * the entry start and measure them against the entry size; open and openEntry each begin by
 * closing.
 */
#include "text/rendered_font_file.h"

#include <cstdio>
#include <map>

#include "base/ini.h"
#include "file/file_factory.h"

namespace vantrel {

namespace {

// The third range starts at 0x8141 here but at 0x8140 in the other Shift_JIS tables, so the same
// code lands at a different index position depending on the magic.
const CRenderedFontFile::RangeTable kShiftJisTable0 = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const CRenderedFontFile::RangeTable kShiftJisTable1 = {
    {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// "rft3" tables begin with the single code 0, the information entry, so its index entry sits at
// position 4 and every glyph moves one slot later.
const CRenderedFontFile::RangeTable kShiftJisTable3 = {
    {0x00, 0x00}, {0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
const CRenderedFontFile::RangeTable kUtf8Table = {
    {0x00, 0x00}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// Names of "rft3" files already read, and whether their CHARSET is "UTF-8".
std::map<std::string, bool>& utf8Files() {
    // Shared by every instance and kept until forgetCharsets clears it; keyed by the name given to
    // openEntry, so a file found as name + ".rft" is recorded under name.
    static std::map<std::string, bool> files;
    return files;
}

// Assembles the bytes least significant first whatever the host's byte order.
uint32_t little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

const CRenderedFontFile::RangeTable* CRenderedFontFile::rangeTable(const std::string& magic,
                                                                   bool utf8) {
    if (magic == "rft0") return &kShiftJisTable0;
    if (magic == "rft1" || magic == "rft2") return &kShiftJisTable1;
    if (magic == "rft3") return utf8 ? &kUtf8Table : &kShiftJisTable3;
    return nullptr;
}

// Example with the "rft1" table: code 0x8140 follows the 94 codes of 0x21..0x7E and the 63 of
// 0xA1..0xDF, so it is slot 157 at position 4 + 8 * 157 = 1260. Codes in a gap between ranges,
// such as 0x80, fall through to -1.
long CRenderedFontFile::indexPosition(const RangeTable& table, uint16_t code) {
    long before = 0;
    for (const CRange& range : table) {
        if (code >= range.first && code <= range.last)
            return 4 + 8 * (before + (long(code) - range.first));
        before += range.count();
    }
    return -1;
}

void CRenderedFontFile::forgetCharsets() {
    utf8Files().clear();
}

CRenderedFontFile::CRenderedFontFile(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CRenderedFontFile::~CRenderedFontFile() = default;

bool CRenderedFontFile::openUnderlying(const std::string& name) {
    // Qualified so that a subclass's close is not called here; any previous file and its state are
    // dropped before the new open.
    CRenderedFontFile::close();
    if (!m_fileFactory) return true;
    std::shared_ptr<CFile> file = m_fileFactory->create();
    if (!file) return true;
    // The file's open reports failure with true, so the plain name is tried first and name +
    // ".rft" only when that fails; both failing refuses.
    if (file->open(name) && file->open(name + ".rft")) return true;
    // The real file size bounds every index entry checked in readIndexEntry.
    m_fileSize = file->size();
    if (m_fileSize < 0) return true;
    m_file = std::move(file);
    m_name = name;
    return false;
}

bool CRenderedFontFile::readIndexEntry(long position, uint32_t& start, uint32_t& size) {
    uint8_t bytes[8];
    // Both the seek and the full 8-byte read must succeed; a short read means the index is cut
    // off.
    if (m_file->seek(position, SEEK_SET) != 0 || m_file->read(bytes, 8) != 8) return false;
    start = little32(bytes);
    size = little32(bytes + 4);
    // An entry must lie inside the file.
    return uint64_t(start) + size <= uint64_t(m_fileSize);
}

bool CRenderedFontFile::readCharset(const std::string& name, bool& utf8) {
    // A cached answer skips the reread, so later opens of the same name do not touch the
    // information entry.
    const auto known = utf8Files().find(name);
    if (known != utf8Files().end()) {
        utf8 = known->second;
        return true;
    }
    uint32_t start = 0, size = 0;
    // Position 4 is the slot of code 0, the information entry; a size above the limit is refused
    // before the string is allocated.
    if (!readIndexEntry(4, start, size) || size > kMaxInformationSize) return false;
    std::string text(size, '\0');
    if (m_file->seek(long(start), SEEK_SET) != 0 || m_file->read(text.data(), size) != size)
        return false;
    CIni ini;
    ini.parse(text);
    // Any other CHARSET, or none at all, selects the Shift_JIS "rft3" table.
    utf8 = ini.getString("FONT", "CHARSET") == "UTF-8";
    // Only successful reads are cached; a failed read is tried again on the next open.
    utf8Files()[name] = utf8;
    return true;
}

bool CRenderedFontFile::openEntry(const std::string& name, uint16_t code) {
    // Cleared first so that a failed open leaves a view of size zero, since close does not reset
    // these two.
    m_entryStart = 0;
    m_entrySize = 0;
    if (openUnderlying(name)) return true;
    char magic[4];
    // The comma expression closes the underlying file and then reports failure.
    if (m_file->read(magic, 4) != 4) return close(), true;
    const std::string magicText(magic, 4);
    bool utf8 = false;
    if (magicText == "rft3" && !readCharset(name, utf8)) return close(), true;
    const RangeTable* table = rangeTable(magicText, utf8);
    if (!table) return close(), true;
    const long position = indexPosition(*table, code);
    uint32_t start = 0, size = 0;
    // The final seek leaves the underlying file at the entry start, so tell gives 0 right after a
    // successful open.
    if (position < 0 || !readIndexEntry(position, start, size) ||
        m_file->seek(long(start), SEEK_SET) != 0)
        return close(), true;
    m_entryStart = start;
    m_entrySize = size;
    // "rft1" and "rft2" both count as version 1; only "rft2" sets colour.
    m_version = magicText == "rft0" ? 0 : magicText == "rft3" ? 3 : 1;
    m_color = magicText == "rft2";
    return false;
}

bool CRenderedFontFile::open(const std::string& path) {
    if (openUnderlying(path)) return true;
    // The entry size is 32-bit, so a larger file cannot be viewed whole; the version stays
    // kNoVersion from the close in openUnderlying.
    if (m_fileSize > long(UINT32_MAX)) return close(), true;
    m_entryStart = 0;
    m_entrySize = uint32_t(m_fileSize);
    return false;
}

std::unique_ptr<CFile> CRenderedFontFile::duplicate(bool share) const {
    // Without sharing, or when nothing is open, the copy is an unopened view holding only the
    // factory.
    auto copy = std::make_unique<CRenderedFontFile>(m_fileFactory);
    if (share && m_file) {
        copy->m_file = m_file->duplicate(true);
        copy->m_fileSize = m_fileSize;
        copy->m_name = m_name;
        copy->m_entryStart = m_entryStart;
        copy->m_entrySize = m_entrySize;
        copy->m_version = m_version;
        copy->m_color = m_color;
    }
    return copy;
}

size_t CRenderedFontFile::read(void* buffer, size_t length) {
    const long position = tell();
    if (position < 0) return 0;
    // Limits the request to what is left of the entry: with entry size 100, position 90 and length
    // 50, 10 bytes are read. With no file open, tell gives -1 and nothing is read.
    const size_t left = m_entrySize - size_t(position);
    return m_file->read(buffer, length < left ? length : left);
}

int CRenderedFontFile::seek(long offset, int origin) {
    if (!m_file) return -1;
    long target;
    switch (origin) {
        case SEEK_SET:
            target = long(m_entryStart) + offset;
            break;
        case SEEK_END:
            // Example: entry start 1000, size 200 and offset -10 give underlying position 1190.
            target = long(m_entryStart) + long(m_entrySize) + offset;
            break;
        case SEEK_CUR: {
            const long position = tell();
            if (position < 0) return -1;
            const long inside = position + offset;
            // Only SEEK_CUR is measured against the entry here; SEEK_SET and SEEK_END targets are
            // passed on, and tell then reports -1 for a position outside the entry.
            if (inside < 0 || inside > long(m_entrySize)) return -1;
            target = long(m_entryStart) + inside;
            break;
        }
        default:
            return -1;
    }
    if (target < 0) return -1;
    return m_file->seek(target, SEEK_SET);
}

long CRenderedFontFile::tell() {
    if (!m_file) return -1;
    // Positions before the entry start or past its end give -1.
    const long position = m_file->tell() - long(m_entryStart);
    if (position < 0 || position > long(m_entrySize)) return -1;
    return position;
}

long CRenderedFontFile::size() {
    return m_file ? long(m_entrySize) : -1;
}

int CRenderedFontFile::close() {
    // -1 when nothing was open; otherwise the underlying file's close result.
    int result = -1;
    if (m_file) result = m_file->close();
    m_file.reset();
    m_fileSize = 0;
    m_name.clear();
    m_version = kNoVersion;
    m_color = false;
    return result;
}

}  // namespace vantrel
