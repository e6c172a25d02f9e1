#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file/serializable.h"

namespace vantrel {

class CSerializer;

// Writer and reader of dynamically typed values (std::any). The extensions
// form one process-wide list; a value is offered to each in turn until one
// takes it. A taken value is written as a nested object: the extension
// writes its fields into `out`, which is finished by the caller.
class ISerializerExtension {
  public:
    virtual ~ISerializerExtension() = default;
    virtual bool write(CSerializer& out, const std::any& value) = 0;
    // `value` holds the type the caller expects (a default value of it).
    virtual bool read(CSerializer& in, std::any& value) = 0;
};

// Adds an extension to the process-wide list (kept until the process ends);
// adding one that is in the list already changes nothing.
void registerSerializerExtension(ISerializerExtension* extension);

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
//
// Reading never copies an object's bytes: nested objects are read in place
// from the buffer that load() took. Nesting deeper than kMaxDepth objects,
// which no saved state needs, reads as damaged.
class CSerializer : public IFieldWriter, public IFieldReader {
  public:
    static constexpr int kMaxDepth = 32;

    explicit CSerializer(bool indexed = true) : m_indexed(indexed) {}

    // Writing. Values go to the end of the data.
    void writeInt(uint32_t field, int32_t value) override;
    void writeByte(uint32_t field, uint8_t value) override;
    void writeString(uint32_t field, std::string_view value) override;
    void writeObject(uint32_t field, const ISerializable& object) override;
    void writeCount(uint32_t field, uint32_t count) override;
    bool writeValue(uint32_t field, const std::any& value) override;
    void writeUint32(uint32_t field, uint32_t value);
    void writeStringMap(uint32_t field, const std::map<std::string, std::string>& map);
    // Bytes written so far (index not counted).
    size_t size() const { return m_data.size(); }

    // The finished object: the index in front of the data. The serializer is
    // left empty for the next object.
    std::string finish();

    // Reading. load() takes one object's bytes (and reads its index when
    // indexed); false when the index does not fit in them. loadView() reads
    // bytes that the caller keeps alive meanwhile. A numbered field that is
    // not in the index, or whose value runs past the end, reads as false and
    // leaves the target unchanged; field 0 continues at the current position.
    bool load(std::string bytes);
    bool loadView(std::string_view bytes);
    bool readInt(uint32_t field, int32_t& value) override;
    bool readByte(uint32_t field, uint8_t& value) override;
    bool readString(uint32_t field, std::string& value) override;
    bool readObject(uint32_t field, ISerializable& object) override;
    bool readCount(uint32_t field, uint32_t& count) override;
    bool readValue(uint32_t field, std::any& value) override;
    bool readUint32(uint32_t field, uint32_t& value);
    bool readStringMap(uint32_t field, std::map<std::string, std::string>& map);

    bool hasField(uint32_t field) const;
    // A field of the index, or a collection element, did not fit in the
    // bytes since the last load (a nested object's damage counts for the
    // object that holds it). Missing fields are not damage.
    bool damaged() const { return m_damaged; }
    size_t position() const { return m_position; }
    size_t remaining() const { return m_view.size() - m_position; }

  private:
    // Enters a numbered field in the index at the current end of the data.
    void beginWrite(uint32_t field);
    void put32(uint32_t value);
    bool readIndex();
    // Moves to a numbered field; false when it is not in the index.
    bool beginRead(uint32_t field);
    bool take(void* target, size_t size);
    bool take32(uint32_t& value);
    // Notes damage; returns false for the failed read.
    bool markDamaged();
    bool takeView(std::string_view& value);
    // Writes the object that `nested` holds as a nested object under
    // `field` and leaves `nested` empty.
    void appendFinished(uint32_t field, CSerializer& nested);
    // The serializer of the next nested level (made on first use).
    CSerializer& child();
    // The nested object at `field`, loaded into child(); null when it is
    // missing, damaged or nested too deep.
    CSerializer* openChild(uint32_t field);

    bool m_indexed;
    int m_depth = 0;
    bool m_damaged = false;
    std::string m_data;                                  // written data, or the bytes load() took
    std::vector<std::pair<uint32_t, uint32_t>> m_index;  // field, offset (sorted when read)
    std::string_view m_view;                             // the object being read
    size_t m_position = 0;
    std::unique_ptr<CSerializer> m_child;
};

// Collections: a count, then each element written by `element` as field 0.
template <typename Container, typename WriteElement>
void writeCollection(IFieldWriter& out, uint32_t field, const Container& items,
                     WriteElement element) {
    out.writeCount(field, static_cast<uint32_t>(items.size()));
    for (const auto& item : items) element(out, item);
}

// Reads a count and calls `element` (which returns false on damage) once per
// element. False when the count or an element is damaged; readers fill a
// temporary and take it only on success, so a damaged collection leaves the
// target as it was.
template <typename ReadElement>
bool readCollection(IFieldReader& in, uint32_t field, ReadElement element) {
    uint32_t count = 0;
    if (!in.readCount(field, count)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!element(in)) return false;
    return true;
}

// A vector of strings, a common record.
void writeStrings(IFieldWriter& out, uint32_t field, const std::vector<std::string>& items);
bool readStrings(IFieldReader& in, uint32_t field, std::vector<std::string>& items);

}  // namespace vantrel
