#include "file/serializer.h"

#include <cstring>

namespace vantrel {

namespace {
void appendLittle32(std::string& out, uint32_t value) {
    char bytes[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                     static_cast<char>((value >> 16) & 0xff),
                     static_cast<char>((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

uint32_t little32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}
}  // namespace

void CSerializer::beginWrite(uint32_t field) {
    if (field != 0 && m_indexed) {
        m_index.emplace_back(field, static_cast<uint32_t>(m_data.size()));
    }
}

void CSerializer::put32(uint32_t value) {
    appendLittle32(m_data, value);
}

void CSerializer::writeInt(uint32_t field, int32_t value) {
    beginWrite(field);
    put32(static_cast<uint32_t>(value));
}

void CSerializer::writeUint32(uint32_t field, uint32_t value) {
    beginWrite(field);
    put32(value);
}

void CSerializer::writeByte(uint32_t field, uint8_t value) {
    beginWrite(field);
    m_data += static_cast<char>(value);
}

void CSerializer::writeString(uint32_t field, std::string_view value) {
    beginWrite(field);
    put32(static_cast<uint32_t>(value.size()));
    m_data.append(value);
}

CSerializer& CSerializer::child() {
    if (!m_child) m_child = std::make_unique<CSerializer>();
    return *m_child;
}

void CSerializer::writeObject(uint32_t field, const ISerializable& object) {
    CSerializer& nested = child();
    object.write(nested);
    std::string bytes = nested.finish();
    writeString(field, bytes);
}

void CSerializer::writeStringMap(uint32_t field, const std::map<std::string, std::string>& map) {
    beginWrite(field);
    put32(static_cast<uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        writeString(0, key);
        writeString(0, value);
    }
}

std::string CSerializer::finish() {
    std::string out;
    if (m_indexed) {
        uint32_t indexSize = static_cast<uint32_t>(4 + 8 * m_index.size());
        out.reserve(indexSize + m_data.size());
        appendLittle32(out, static_cast<uint32_t>(m_index.size()));
        for (const auto& [field, offset] : m_index) {
            appendLittle32(out, field);
            appendLittle32(out, offset + indexSize);
        }
        out += m_data;
    } else {
        out = std::move(m_data);
    }
    m_data.clear();
    m_index.clear();
    m_offsets.clear();
    m_position = 0;
    return out;
}

bool CSerializer::load(std::string bytes) {
    m_data = std::move(bytes);
    m_index.clear();
    m_offsets.clear();
    m_position = 0;
    if (!m_indexed) return true;
    uint32_t count = 0;
    if (!take32(count)) return false;
    if (count > (m_data.size() - m_position) / 8) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t field = 0;
        uint32_t offset = 0;
        take32(field);
        take32(offset);
        m_offsets[field] = offset;
    }
    return true;
}

bool CSerializer::beginRead(uint32_t field) {
    if (field == 0 || !m_indexed) return true;
    auto it = m_offsets.find(field);
    if (it == m_offsets.end() || it->second > m_data.size()) return false;
    m_position = it->second;
    return true;
}

bool CSerializer::take(void* target, size_t size) {
    if (m_data.size() - m_position < size) return false;
    std::memcpy(target, m_data.data() + m_position, size);
    m_position += size;
    return true;
}

bool CSerializer::take32(uint32_t& value) {
    if (m_data.size() - m_position < 4) return false;
    value = little32(m_data.data() + m_position);
    m_position += 4;
    return true;
}

bool CSerializer::takeString(std::string& value) {
    size_t start = m_position;
    uint32_t length = 0;
    if (!take32(length) || m_data.size() - m_position < length) {
        m_position = start;
        return false;
    }
    value.assign(m_data, m_position, length);
    m_position += length;
    return true;
}

bool CSerializer::readInt(uint32_t field, int32_t& value) {
    uint32_t raw = 0;
    if (!readUint32(field, raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool CSerializer::readUint32(uint32_t field, uint32_t& value) {
    return beginRead(field) && take32(value);
}

bool CSerializer::readByte(uint32_t field, uint8_t& value) {
    return beginRead(field) && take(&value, 1);
}

bool CSerializer::readString(uint32_t field, std::string& value) {
    return beginRead(field) && takeString(value);
}

bool CSerializer::readObject(uint32_t field, ISerializable& object) {
    std::string bytes;
    if (!beginRead(field) || !takeString(bytes)) return false;
    CSerializer& nested = child();
    if (!nested.load(std::move(bytes))) return false;
    object.read(nested);
    return true;
}

bool CSerializer::readStringMap(uint32_t field, std::map<std::string, std::string>& map) {
    uint32_t count = 0;
    if (!beginRead(field)) return false;
    size_t start = m_position;
    if (!take32(count)) return false;
    std::map<std::string, std::string> read;
    for (uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!takeString(key) || !takeString(value)) {
            m_position = start;
            return false;
        }
        read[std::move(key)] = std::move(value);
    }
    map = std::move(read);
    return true;
}

}  // namespace vantrel
