/*
 * Implements the field-numbered save container. Writers append little-endian values to m_data and
 * note each numbered field's offset in m_index, and finish() or appendFinished() puts the index in
 * front with its offsets shifted by the index size. Each serializer reuses one child for its
 * nested objects, so a nested write or read must complete before the next one at that level
 * starts. Readers load the bytes, sort the index, then jump to a field's offset in beginRead().
 * Reads that find too few bytes set m_damaged, which readObject and readValue pass up to the
 * parent.
 */
#include "file/serializer.h"

#include <algorithm>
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

// A function-local static, so the list exists before any registration, whatever the order in which
// static objects are initialized.
std::vector<ISerializerExtension*>& extensions() {
    static std::vector<ISerializerExtension*> list;
    return list;
}
}  // namespace

void registerSerializerExtension(ISerializerExtension* extension) {
    auto& list = extensions();
    // Pointers are compared, so registering the same object twice keeps one entry; the list holds
    // raw pointers and deletes none of them.
    if (std::find(list.begin(), list.end(), extension) == list.end()) list.push_back(extension);
}

// ---------------------------------------------------------------------------
// Writing

void CSerializer::beginWrite(uint32_t field) {
    // Field 0 gets no entry and lands right after the previous value. Offsets are relative to the
    // data alone; the index size is added when the object is finished.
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

void CSerializer::writeCount(uint32_t field, uint32_t count) {
    writeUint32(field, count);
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

// Made once and kept, so every nested object at this level reuses its buffers; its depth is one
// more than ours, which openChild checks against kMaxDepth.
CSerializer& CSerializer::child() {
    if (!m_child) {
        m_child = std::make_unique<CSerializer>();
        m_child->m_depth = m_depth + 1;
    }
    return *m_child;
}

void CSerializer::writeObject(uint32_t field, const ISerializable& object) {
    CSerializer& nested = child();
    object.write(nested);
    appendFinished(field, nested);
}

bool CSerializer::writeValue(uint32_t field, const std::any& value) {
    CSerializer& nested = child();
    // Extensions are tried in list order, and the first that accepts the value fills `nested`,
    // which is then appended under the field.
    for (ISerializerExtension* extension : extensions()) {
        if (!extension->write(nested, value)) continue;
        appendFinished(field, nested);
        return true;
    }
    // When no extension takes the value, the child is emptied and its bytes are dropped, so
    // neither data nor an index entry is written.
    nested.finish();
    return false;
}

void CSerializer::appendFinished(uint32_t field, CSerializer& nested) {
    // What nested.finish() would return, written in place: its length, its
    // index and its data, without building it as a string of its own first.
    const uint32_t indexSize =
        nested.m_indexed ? static_cast<uint32_t>(4 + 8 * nested.m_index.size()) : 0;
    beginWrite(field);
    put32(static_cast<uint32_t>(indexSize + nested.m_data.size()));
    if (nested.m_indexed) {
        put32(static_cast<uint32_t>(nested.m_index.size()));
        for (const auto& [number, offset] : nested.m_index) {
            put32(number);
            // Offsets were noted relative to the nested data, so each is shifted by the index
            // size: two fields make an index of 4 + 16 = 20 bytes, and a field at data offset 4 is
            // written as 24.
            put32(offset + indexSize);
        }
    }
    m_data += nested.m_data;
    // Emptying the child leaves it ready for the next nested object at this level.
    nested.m_data.clear();
    nested.m_index.clear();
    nested.m_view = {};
    nested.m_position = 0;
}

// The count goes under `field`, then keys and values follow as field-0 strings in the map's sorted
// key order.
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
        // Even an empty index costs 4 bytes for its count of 0; a serializer that is not indexed
        // moves its data out unchanged.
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
    m_view = {};
    m_position = 0;
    return out;
}

// ---------------------------------------------------------------------------
// Reading

bool CSerializer::load(std::string bytes) {
    // The serializer owns the bytes and m_view points into m_data, so m_data must not change while
    // fields are read.
    m_data = std::move(bytes);
    m_view = m_data;
    return readIndex();
}

bool CSerializer::loadView(std::string_view bytes) {
    m_data.clear();
    // The view points into the caller's buffer (for a nested object, the parent's), which must
    // outlive the reads.
    m_view = bytes;
    return readIndex();
}

bool CSerializer::readIndex() {
    m_index.clear();
    m_position = 0;
    m_damaged = false;
    // Data that is not indexed is read in sequence from position 0.
    if (!m_indexed) return true;
    uint32_t count = 0;
    if (!take32(count)) return false;
    // Each entry takes 8 bytes, so a count that cannot fit is rejected before reserving: 100
    // remaining bytes allow at most 12 entries.
    if (count > remaining() / 8) return false;
    m_index.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t field = 0;
        uint32_t offset = 0;
        // These reads cannot fail, because the count check above guarantees 8 bytes for each
        // entry.
        take32(field);
        take32(offset);
        m_index.emplace_back(field, offset);
    }
    // Sorted by field for the look-up; of two entries of one field the
    // later one counts, as when the index is read into a map.
    std::stable_sort(m_index.begin(), m_index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

bool CSerializer::hasField(uint32_t field) const {
    // Relies on the order readIndex sorted into; a serializer that is not indexed has an empty
    // index and reports no field.
    return std::binary_search(m_index.begin(), m_index.end(),
                              std::pair<uint32_t, uint32_t>(field, 0),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool CSerializer::beginRead(uint32_t field) {
    // Field 0 and reads that are not indexed continue where the previous read stopped.
    if (field == 0 || !m_indexed) return true;
    // upper_bound then one step back finds the last entry of the field, which the stable sort
    // keeps after earlier duplicates: entries (3,20) and (3,40) read field 3 at offset 40.
    auto end = std::upper_bound(
        m_index.begin(), m_index.end(), field,
        [](uint32_t f, const std::pair<uint32_t, uint32_t>& e) { return f < e.first; });
    if (end == m_index.begin() || std::prev(end)->first != field) return false;
    const uint32_t offset = std::prev(end)->second;
    // An offset past the end is damage, not a missing field; an offset equal to the size passes,
    // and the read that follows then fails for lack of bytes.
    if (offset > m_view.size()) return markDamaged();
    m_position = offset;
    return true;
}

bool CSerializer::take(void* target, size_t size) {
    if (remaining() < size) return false;
    std::memcpy(target, m_view.data() + m_position, size);
    m_position += size;
    return true;
}

bool CSerializer::take32(uint32_t& value) {
    if (remaining() < 4) return false;
    value = little32(m_view.data() + m_position);
    m_position += 4;
    return true;
}

bool CSerializer::takeView(std::string_view& value) {
    size_t start = m_position;
    uint32_t length = 0;
    // On failure the position is restored, so a failed string consumes nothing, not even its
    // length.
    if (!take32(length) || remaining() < length) {
        m_position = start;
        return false;
    }
    value = m_view.substr(m_position, length);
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
    if (!beginRead(field)) return false;
    // A field that is in the index but has fewer than 4 bytes left is damage, while a field
    // missing from the index returns false without it.
    return take32(value) || markDamaged();
}

bool CSerializer::markDamaged() {
    m_damaged = true;
    return false;
}

bool CSerializer::readCount(uint32_t field, uint32_t& count) {
    size_t start = m_position;
    uint32_t value = 0;
    if (!readUint32(field, value)) return false;
    // Every element takes at least one byte.
    if (value > remaining()) {
        // Restores the position so the rejected count consumes nothing: a count of 1000 with 10
        // bytes left fails here.
        m_position = start;
        return markDamaged();
    }
    count = value;
    return true;
}

bool CSerializer::readByte(uint32_t field, uint8_t& value) {
    if (!beginRead(field)) return false;
    return take(&value, 1) || markDamaged();
}

bool CSerializer::readString(uint32_t field, std::string& value) {
    std::string_view view;
    if (!beginRead(field)) return false;
    if (!takeView(view)) return markDamaged();
    value.assign(view);
    return true;
}

CSerializer* CSerializer::openChild(uint32_t field) {
    std::string_view bytes;
    if (!beginRead(field)) return nullptr;
    // The nested object is a length-prefixed view into this buffer, loaded into the reused child
    // without a copy; being too deep, a short length or an index that does not fit marks this
    // level damaged.
    if (m_depth >= kMaxDepth || !takeView(bytes)) {
        markDamaged();
        return nullptr;
    }
    CSerializer& nested = child();
    if (!nested.loadView(bytes)) {
        markDamaged();
        return nullptr;
    }
    return &nested;
}

bool CSerializer::readObject(uint32_t field, ISerializable& object) {
    CSerializer* nested = openChild(field);
    if (!nested) return false;
    object.read(*nested);
    // Damage inside the nested object counts for this one as well, although object.read has
    // already run by then.
    if (nested->m_damaged) return markDamaged();
    return true;
}

bool CSerializer::readValue(uint32_t field, std::any& value) {
    CSerializer* nested = openChild(field);
    if (!nested) return false;
    for (ISerializerExtension* extension : extensions()) {
        if (!extension->read(*nested, value)) continue;
        if (nested->m_damaged) return markDamaged();
        return true;
    }
    // Unlike writeValue, a present field that no extension takes is damage.
    return markDamaged();
}

bool CSerializer::readStringMap(uint32_t field, std::map<std::string, std::string>& map) {
    uint32_t count = 0;
    if (!beginRead(field)) return false;
    // The count is read as field 0 right after the jump. Entries collect in a temporary map, so
    // damage leaves `map` as it was, and a repeated key keeps the later value.
    size_t start = m_position;
    if (!readCount(0, count)) return markDamaged();
    std::map<std::string, std::string> read;
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view key;
        std::string_view value;
        if (!takeView(key) || !takeView(value)) {
            m_position = start;
            return markDamaged();
        }
        read[std::string(key)] = std::string(value);
    }
    map = std::move(read);
    return true;
}

void writeStrings(IFieldWriter& out, uint32_t field, const std::vector<std::string>& items) {
    writeCollection(out, field, items,
                    [](IFieldWriter& o, const std::string& s) { o.writeString(0, s); });
}

bool readStrings(IFieldReader& in, uint32_t field, std::vector<std::string>& items) {
    std::vector<std::string> read;
    // Elements go into a temporary vector that replaces `items` only when the count and every
    // element read.
    if (!readCollection(in, field, [&read](IFieldReader& i) {
            std::string s;
            if (!i.readString(0, s)) return false;
            read.push_back(std::move(s));
            return true;
        }))
        return false;
    items = std::move(read);
    return true;
}

}  // namespace vantrel
