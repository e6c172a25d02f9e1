#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Field-numbered output of one saved object: each value goes under its field
// number. The save container implements it over its byte stream; tests use a
// plain map.
class IFieldWriter {
  public:
    virtual ~IFieldWriter() = default;
    virtual void writeInt(uint32_t field, int32_t value) = 0;
    virtual void writeByte(uint32_t field, uint8_t value) = 0;
    virtual void writeString(uint32_t field, std::string_view value) = 0;
};

// Field-numbered input of one saved object. A field that the object does not
// hold (a file of an older layout) reads as false and leaves the target as
// it was.
class IFieldReader {
  public:
    virtual ~IFieldReader() = default;
    virtual bool readInt(uint32_t field, int32_t& value) = 0;
    virtual bool readByte(uint32_t field, uint8_t& value) = 0;
    virtual bool readString(uint32_t field, std::string& value) = 0;
};

// An object that save data writes and reads field by field.
class ISerializable {
  public:
    virtual ~ISerializable() = default;
    virtual void write(IFieldWriter& out) const = 0;
    virtual void read(IFieldReader& in) = 0;
};

}  // namespace vantrel
