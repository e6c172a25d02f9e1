#pragma once

// The text that pluto.persist writes and pluto.unpersist reads.
//
//   text  = magic value
//   value = one tag byte, then:
//     kNil, kFalse, kTrue        nothing
//     kNumber                    8 bytes: the IEEE 754 double, little-endian
//     kString                    length (varint), the bytes
//     kTable                     entries (key value)..., kNil, metatable value
//     kFunction                  length (varint), the bytecode of lua_dump,
//                                upvalue count (varint), the upvalues,
//                                environment (kGlobalsEnvironment, or
//                                kOwnEnvironment followed by a table value)
//     kReference                 the number (varint) of a table or function
//                                seen earlier, counted from 0 in the order
//                                of their first appearance
//     kPermanent                 a value: the key under which the object
//                                stands in the permanents table
//   varint = 7 bits per byte, lowest first, high bit set on all but the last.

#include <cstddef>
#include <cstdint>

namespace vantrel::lua::pluto {

inline constexpr char kMagic[] = "VPL\x01";
inline constexpr size_t kMagicSize = 4;

enum Tag : uint8_t {
    kNil = 0,
    kFalse = 1,
    kTrue = 2,
    kNumber = 3,
    kString = 4,
    kTable = 5,
    kFunction = 6,
    kReference = 7,
    kPermanent = 8,
};

enum Environment : uint8_t {
    kGlobalsEnvironment = 0,
    kOwnEnvironment = 1,
};

// Deepest nesting of tables and functions that is written or read. Each
// level takes a few Lua stack slots and a C++ frame.
inline constexpr int kMaxDepth = 2000;

}  // namespace vantrel::lua::pluto
