/*
 * Validates a Lua 5.1 binary chunk before lua_load reads it, by walking the chunk's layout with a
 * bounds-checked cursor. checkBytecode first compares a fixed header built from this build's
 * sizes. checkFunction then reads the main prototype and recurses into the nested ones, rejecting
 * any count whose elements could not fit in the bytes that remain. The main function's upvalue
 * byte must equal the number of upvalue names it lists, and that number is returned to the caller.
 */
#include "lua/bytecode_check.h"

#include <cstdint>
#include <cstring>
#include <lua.hpp>

namespace vantrel::lua {

namespace {

// Nesting of function prototypes the parser allows (LUAI_MAXCCALLS).
constexpr int kMaxNesting = 200;

struct Cursor {
    const unsigned char* p;
    size_t left;

    // Fails without moving when fewer than count bytes remain, so each caller can stop at the
    // first false.
    bool skip(size_t count) {
        if (count > left) return false;
        p += count;
        left -= count;
        return true;
    }
    bool readByte(unsigned char& out) {
        if (left < 1) return false;
        out = *p;
        return skip(1);
    }
    // A count (a native int) of elements of at least `minSize` bytes each.
    bool readCount(size_t minSize, size_t& out) {
        int value;
        if (left < sizeof value) return false;
        std::memcpy(&value, p, sizeof value);
        skip(sizeof value);
        // Each element takes at least minSize bytes, so a count above left / minSize cannot be
        // real: with 100 bytes left and 4-byte elements, at most 25 pass. Dividing avoids the
        // overflow a multiplication could cause.
        if (value < 0 || static_cast<size_t>(value) > left / minSize) return false;
        out = static_cast<size_t>(value);
        return true;
    }
    bool readString() {
        size_t length;
        if (left < sizeof length) return false;
        std::memcpy(&length, p, sizeof length);
        skip(sizeof length);
        // The length is a native size_t, and skip rejects one longer than the bytes left, so a
        // huge length never moves the cursor.
        return skip(length);
    }
};

bool checkFunction(Cursor& c, int nesting, unsigned char& nups, size_t& upvalueNames) {
    if (nesting > kMaxNesting) return false;
    size_t count;
    unsigned char type;
    if (!c.readString()) return false;                  // source
    if (!c.skip(2 * sizeof(int))) return false;         // line defined, last line
    // The upvalue count byte goes to the caller, and the three bytes after it are skipped.
    if (!c.readByte(nups) || !c.skip(3)) return false;  // parameters, vararg, stack
    // The code: a count of 4-byte instructions, then the instructions themselves.
    if (!c.readCount(sizeof(uint32_t), count) || !c.skip(count * sizeof(uint32_t))) return false;
    if (!c.readCount(1, count)) return false;  // constants
    for (size_t i = 0; i < count; ++i) {
        if (!c.readByte(type)) return false;
        switch (type) {
            case LUA_TNIL:
                break;
            case LUA_TBOOLEAN:
                if (!c.skip(1)) return false;
                break;
            case LUA_TNUMBER:
                if (!c.skip(sizeof(lua_Number))) return false;
                break;
            case LUA_TSTRING:
                if (!c.readString()) return false;
                break;
            default:
                return false;
        }
    }
    if (!c.readCount(1, count)) return false;  // nested functions
    for (size_t i = 0; i < count; ++i) {
        unsigned char innerUps;
        size_t innerNames;
        // Each nested level adds one to nesting, so more than kMaxNesting levels fail instead of
        // deepening the C++ recursion. The inner upvalue results are discarded.
        if (!checkFunction(c, nesting + 1, innerUps, innerNames)) return false;
    }
    if (!c.readCount(sizeof(int), count) || !c.skip(count * sizeof(int))) return false;  // lines
    // A local takes at least a string length (size_t) and two ints, which sets the minimum size
    // checked per entry.
    if (!c.readCount(sizeof(size_t) + 2 * sizeof(int), count)) return false;             // locals
    for (size_t i = 0; i < count; ++i)
        if (!c.readString() || !c.skip(2 * sizeof(int))) return false;
    if (!c.readCount(sizeof(size_t), count)) return false;  // upvalue names
    for (size_t i = 0; i < count; ++i)
        if (!c.readString()) return false;
    upvalueNames = count;
    return true;
}

}  // namespace

bool checkBytecode(const unsigned char* data, size_t size, int& upvalues) {
    const int one = 1;
    const unsigned char header[] = {
        0x1B,
        'L',
        'u',
        'a',
        0x51,
        0,
        *reinterpret_cast<const unsigned char*>(&one),  // 1: little-endian
        sizeof(int),
        sizeof(size_t),
        sizeof(uint32_t),
        sizeof(lua_Number),
        0,  // numbers are floating point
    };
    if (size < sizeof header || std::memcmp(data, header, sizeof header) != 0) return false;
    Cursor c{data + sizeof header, size - sizeof header};
    unsigned char nups;
    size_t names;
    // The chunk must end exactly where the main function ends, and its upvalue byte must match its
    // names: 2 upvalues with 2 names pass, 2 with 0 names fail.
    if (!checkFunction(c, 0, nups, names) || c.left != 0 || names != nups) return false;
    upvalues = nups;
    return true;
}

}  // namespace vantrel::lua
