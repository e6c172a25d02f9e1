#include "file/pack_index.h"

#include <algorithm>

namespace vantrel {

namespace {

// Reads from a byte range and refuses anything that would run past its end.
class CBoundedReader {
  public:
    CBoundedReader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}

    bool u32(uint32_t& value) {
        if (m_left < 4) return false;
        value = loadU32(m_data);
        skip(4);
        return true;
    }
    bool string(std::string& value) {
        uint32_t length;
        if (!u32(length) || length > m_left) return false;
        value.assign(reinterpret_cast<const char*>(m_data), length);
        skip(length);
        return true;
    }
    // Skips a field table: a count and that many pairs of numbers.
    bool fieldTable() {
        uint32_t count;
        if (!u32(count) || count > m_left / 8) return false;
        skip(static_cast<size_t>(count) * 8);
        return true;
    }
    // A nested object: its byte length and a reader over its bytes.
    bool nested(CBoundedReader& inner) {
        uint32_t length;
        if (!u32(length) || length > m_left) return false;
        inner = CBoundedReader(m_data, length);
        skip(length);
        return true;
    }
    size_t left() const { return m_left; }

  private:
    void skip(size_t n) {
        m_data += n;
        m_left -= n;
    }
    const uint8_t* m_data;
    size_t m_left;
};

}  // namespace

uint32_t loadU32(const uint8_t* data) {
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void appendU32(std::string& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF),
                           static_cast<char>((value >> 24) & 0xFF)};
    out.append(bytes, 4);
}

bool readIndexBlock(int version, const uint8_t* data, size_t size,
                    std::vector<CPackIndexEntry>& entries) {
    CBoundedReader reader(data, size);
    uint32_t count;
    if (!reader.fieldTable() || !reader.u32(count)) return true;
    // The count is not trusted for reserving memory: entries are added as
    // they are read, so a damaged count cannot make the index grow beyond what
    // the block holds.
    for (uint32_t i = 0; i < count; ++i) {
        CPackIndexEntry entry;
        if (!reader.string(entry.name)) return true;
        if (version == 1) {
            if (!reader.u32(entry.start) || !reader.u32(entry.length)) return true;
        } else {
            CBoundedReader header(nullptr, 0);
            if (!reader.nested(header) || !header.fieldTable() ||
                !header.string(entry.physicalPath) || !header.u32(entry.start) ||
                !header.u32(entry.length)) {
                return true;
            }
        }
        entries.push_back(std::move(entry));
    }
    return false;
}

std::string writeIndexBlock(int version, const std::vector<CPackIndexEntry>& entries) {
    std::string out;
    appendU32(out, 0);  // field table: every field is number 0, so it is empty
    appendU32(out, static_cast<uint32_t>(entries.size()));
    for (const CPackIndexEntry& entry : entries) {
        appendU32(out, static_cast<uint32_t>(entry.name.size()));
        out += entry.name;
        if (version == 1) {
            appendU32(out, entry.start);
            appendU32(out, entry.length);
        } else {
            std::string header;
            appendU32(header, 0);
            appendU32(header, static_cast<uint32_t>(entry.physicalPath.size()));
            header += entry.physicalPath;
            appendU32(header, entry.start);
            appendU32(header, entry.length);
            appendU32(out, static_cast<uint32_t>(header.size()));
            out += header;
        }
    }
    return out;
}

void scrambleIndexBlock(uint8_t* data, size_t size, const ArchiveKey& key) {
    for (size_t i = 0; i < size; ++i) data[i] ^= key[i % key.size()];
}

bool writePf0Entry(const CPackIndexEntry& entry, std::string& out) {
    if (entry.name.size() >= kPf0NameBytes) return true;
    std::string name = entry.name;
    name.resize(kPf0NameBytes, '\0');
    out += name;
    appendU32(out, entry.start);
    appendU32(out, entry.length);
    return false;
}

}  // namespace vantrel
