/*
 * A test double for the serializer's writer and reader interfaces. It keeps every saved field in a
 * public map keyed by field identifier, tagged with the variant alternative it was written as. A
 * test writes through the object and reads back through it, or inspects or fills the map directly.
 */
#pragma once

#include <map>
#include <string>
#include <variant>

#include "file/serializer.h"

namespace vantrel::test {

// Saved fields held in a map, with the kind each was written as; reading a
// field under the wrong kind counts as missing.
class FieldMap : public IFieldWriter, public IFieldReader {
  public:
    using Value = std::variant<int32_t, uint8_t, std::string>;

    void writeInt(uint32_t field, int32_t value) override { fields[field] = value; }
    void writeByte(uint32_t field, uint8_t value) override { fields[field] = value; }
    void writeString(uint32_t field, std::string_view value) override {
        fields[field] = std::string(value);
    }
    bool readInt(uint32_t field, int32_t& value) override { return take(field, value); }
    bool readByte(uint32_t field, uint8_t& value) override { return take(field, value); }
    bool readString(uint32_t field, std::string& value) override { return take(field, value); }
    // Nested objects are kept in their container form; counts as integers.
    void writeObject(uint32_t field, const ISerializable& object) override {
        // An object is saved by running it through a separate CSerializer and storing the finished
        // container bytes as a string, so readString on the same field also succeeds and returns
        // those bytes.
        CSerializer nested;
        object.write(nested);
        fields[field] = nested.finish();
    }
    bool readObject(uint32_t field, ISerializable& object) override {
        std::string bytes;
        CSerializer nested;
        if (!take(field, bytes) || !nested.load(bytes)) return false;
        object.read(nested);
        return true;
    }
    void writeCount(uint32_t field, uint32_t count) override {
        // Stored as int32_t, so readInt of a count field also succeeds; a count above INT32_MAX
        // turns negative here and readCount casts it back to the same value.
        fields[field] = static_cast<int32_t>(count);
    }
    bool readCount(uint32_t field, uint32_t& count) override {
        int32_t value = 0;
        if (!take(field, value)) return false;
        count = static_cast<uint32_t>(value);
        return true;
    }
    // Nothing is stored for these, so std::any values cannot be round-tripped through this map.
    bool writeValue(uint32_t, const std::any&) override { return false; }
    bool readValue(uint32_t, std::any&) override { return false; }

    std::map<uint32_t, Value> fields;

  private:
    // On a missing field or a kind mismatch this returns false and leaves the output argument as
    // it was.
    template <typename T>
    bool take(uint32_t field, T& value) {
        auto it = fields.find(field);
        if (it == fields.end() || !std::holds_alternative<T>(it->second)) return false;
        value = std::get<T>(it->second);
        return true;
    }
};

}  // namespace vantrel::test
