#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file/serializable.h"

namespace vantrel {

// Writer and reader of the field-numbered container of save data.
//
// An object is its index followed by its data (integers little-endian): the
// index is a u32 count n and n pairs (u32 field number, u32 offset from the
// start of the object, index included). A field number of 1 or more is entered
// in the index at the offset where its data starts; field 0 has no entry and is
// used for the elements of a collection, which follow each other. A byte is 1
// byte, an integer 4, a string a u32 length and its bytes, a nested object a
// u32 length and a complete object of its own, a collection a u32 element count
// and the elements (a map element is its key, then its value).
//
// A serializer constructed not indexed writes and reads no index.
class CSerializer : public IFieldWriter, public IFieldReader {
  public:
    explicit CSerializer(bool indexed = true) : m_indexed(indexed) {}

    // Writing. Values go to the end of the data.
    void writeInt(uint32_t field, int32_t value) override;
    void writeByte(uint32_t field, uint8_t value) override;
    void writeString(uint32_t field, std::string_view value) override;
    void writeUint32(uint32_t field, uint32_t value);
    void writeObject(uint32_t field, const ISerializable& object);
    void writeStringMap(uint32_t field, const std::map<std::string, std::string>& map);

    // The finished object: the index in front of the data. The serializer is
    // left empty for the next object.
    std::string finish();

    // Reading. load() takes one object's bytes (and reads its index when
    // indexed); false when the index does not fit in them. A numbered field
    // that is not in the index, or whose value runs past the end, reads as
    // false and leaves the target unchanged; field 0 continues at the current
    // position.
    bool load(std::string bytes);
    bool readInt(uint32_t field, int32_t& value) override;
    bool readByte(uint32_t field, uint8_t& value) override;
    bool readString(uint32_t field, std::string& value) override;
    bool readUint32(uint32_t field, uint32_t& value);
    bool readObject(uint32_t field, ISerializable& object);
    bool readStringMap(uint32_t field, std::map<std::string, std::string>& map);

    bool hasField(uint32_t field) const { return m_offsets.count(field) != 0; }
    size_t position() const { return m_position; }

  private:
    // Enters a numbered field in the index at the current end of the data.
    void beginWrite(uint32_t field);
    void put32(uint32_t value);
    // Moves to a numbered field; false when it is not in the index.
    bool beginRead(uint32_t field);
    bool take(void* target, size_t size);
    bool take32(uint32_t& value);
    bool takeString(std::string& value);
    CSerializer& child();

    bool m_indexed;
    std::string m_data;
    std::vector<std::pair<uint32_t, uint32_t>> m_index;  // field, offset into m_data
    std::unordered_map<uint32_t, uint32_t> m_offsets;    // field, offset into m_data
    size_t m_position = 0;
    std::unique_ptr<CSerializer> m_child;
};

}  // namespace vantrel
