#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

class ISerializable;

// Field-numbered output of one saved object: each value goes under its field
// number. Field 0 writes a value without a number, right after the previous
// one: the elements of a collection, which follow the collection's count.
class IFieldWriter {
  public:
    virtual ~IFieldWriter() = default;
    virtual void writeInt(uint32_t field, int32_t value) = 0;
    virtual void writeByte(uint32_t field, uint8_t value) = 0;
    virtual void writeString(uint32_t field, std::string_view value) = 0;
    // A nested object: a complete object of its own under one field.
    virtual void writeObject(uint32_t field, const ISerializable& object) = 0;
    // The element count of a collection; its elements follow as field 0.
    virtual void writeCount(uint32_t field, uint32_t count) = 0;
    // A dynamically typed value, written as a nested object by the first
    // serializer extension that takes it; false when none does.
    virtual bool writeValue(uint32_t field, const std::any& value) = 0;
};

// Field-numbered input of one saved object. A field that the object does not
// hold (a file of an older layout), or whose value does not fit in the bytes
// that are there, reads as false and leaves the target as it was.
class IFieldReader {
  public:
    virtual ~IFieldReader() = default;
    virtual bool readInt(uint32_t field, int32_t& value) = 0;
    virtual bool readByte(uint32_t field, uint8_t& value) = 0;
    virtual bool readString(uint32_t field, std::string& value) = 0;
    virtual bool readObject(uint32_t field, ISerializable& object) = 0;
    // A collection's element count. A count that more elements than bytes
    // are left could not hold reads as false, so a damaged count never
    // makes a reader reserve room for it.
    virtual bool readCount(uint32_t field, uint32_t& count) = 0;
    // A dynamically typed value read by the first extension that takes it.
    virtual bool readValue(uint32_t field, std::any& value) = 0;
};

// An object that save data writes and reads field by field.
class ISerializable {
  public:
    virtual ~ISerializable() = default;
    virtual void write(IFieldWriter& out) const = 0;
    virtual void read(IFieldReader& in) = 0;
};

}  // namespace vantrel
