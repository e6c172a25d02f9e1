#pragma once

#include <map>
#include <string>
#include <variant>

#include "file/serializable.h"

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

    std::map<uint32_t, Value> fields;

  private:
    template <typename T>
    bool take(uint32_t field, T& value) {
        auto it = fields.find(field);
        if (it == fields.end() || !std::holds_alternative<T>(it->second)) return false;
        value = std::get<T>(it->second);
        return true;
    }
};

}  // namespace vantrel::test
