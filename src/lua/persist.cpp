// pluto.persist. Errors are raised with luaL_error, which leaves by longjmp:
// every frame on the way holds only trivially destructible locals, and the
// output buffer lives in a userdata that the collector frees.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lua/pluto.h"
#include "lua/pluto_format.h"

namespace vantrel::lua {

namespace {

// Registry name of the buffers' metatable; newBuffer creates it once and reuses it afterwards.
const char* const kBufferMeta = "vantrel.pluto.buffer";

// Growable byte array kept inside a userdata, so a longjmp out of luaL_error leaves it for the
// collector (freeBuffer) instead of leaking it.
struct Buffer {
    char* data;
    size_t size;
    size_t capacity;
};

// The buffer's __gc: frees the bytes and zeroes the fields.
int freeBuffer(lua_State* L) {
    auto* buffer = static_cast<Buffer*>(lua_touserdata(L, 1));
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = buffer->capacity = 0;
    return 0;
}

// Pushes a new empty buffer.
Buffer* newBuffer(lua_State* L) {
    auto* buffer = static_cast<Buffer*>(lua_newuserdata(L, sizeof(Buffer)));
    buffer->data = nullptr;
    buffer->size = buffer->capacity = 0;
    // luaL_newmetatable returns 0 when the registry already holds the table, so __gc is set only
    // when the first buffer is made.
    if (luaL_newmetatable(L, kBufferMeta)) {
        lua_pushcfunction(L, freeBuffer);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    return buffer;
}

void append(lua_State* L, Buffer* buffer, const void* bytes, size_t count) {
    // Written as a subtraction so size + count cannot overflow; size never exceeds capacity.
    if (count > buffer->capacity - buffer->size) {
        size_t capacity = buffer->capacity ? buffer->capacity : 256;
        // Doubles from 256 (or the current capacity) until the free part fits: size 250, capacity
        // 256 and count 300 go to 512, then 1024. A capacity past half the range stops the call
        // before a doubling could wrap.
        while (capacity - buffer->size < count) {
            if (capacity > (static_cast<size_t>(-1) >> 1))
                luaL_error(L, "pluto.persist: out of memory");
            capacity *= 2;
        }
        // If realloc fails, the old data stays in the buffer, and the buffer's __gc still frees
        // it.
        char* grown = static_cast<char*>(std::realloc(buffer->data, capacity));
        if (!grown) luaL_error(L, "pluto.persist: out of memory");
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    std::memcpy(buffer->data + buffer->size, bytes, count);
    buffer->size += count;
}

// lua_Writer for lua_dump. It always returns 0, because a failed append leaves by luaL_error
// instead.
int dumpWriter(lua_State* L, const void* bytes, size_t count, void* buffer) {
    append(L, static_cast<Buffer*>(buffer), bytes, count);
    return 0;
}

// State shared by the recursive write calls: nextNumber gives each table and function its
// reference number in first-seen order, from 0.
struct Writer {
    lua_State* L;
    int permanents;  // stack index of the permanents table
    int seen;        // stack index of the table: object -> its number
    Buffer* out;
    lua_Integer nextNumber;
};

void putByte(Writer& w, uint8_t byte) {
    append(w.L, w.out, &byte, 1);
}

// 300 is written as 0xAC 0x02: the low seven bits 0x2C with the continuation bit set, then 300 >>
// 7 = 2. Ten bytes hold any 64-bit value.
void putVarint(Writer& w, uint64_t value) {
    uint8_t bytes[10];
    int count = 0;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value) byte |= 0x80;
        bytes[count++] = byte;
    } while (value);
    append(w.L, w.out, bytes, count);
}

void putNumber(Writer& w, lua_Number number) {
    static_assert(sizeof(lua_Number) == 8, "numbers are written as doubles");
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    uint8_t bytes[8];
    // Byte i holds bits 8i to 8i+7, so the output is little-endian whatever the host's byte order.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    append(w.L, w.out, bytes, 8);
}

void writeValue(Writer& w, int depth);

// The value at the top is a key of the permanents table: writes its value there.
bool writePermanent(Writer& w, int depth) {
    lua_State* L = w.L;
    lua_pushvalue(L, -1);
    // A raw lookup, so a metamethod on the permanents table is never consulted.
    lua_rawget(L, w.permanents);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    putByte(w, pluto::kPermanent);
    // The value found in permanents, now on top, is written in the object's place and then popped.
    writeValue(w, depth + 1);
    lua_pop(L, 1);
    return true;
}

void writeTable(Writer& w, int depth) {
    lua_State* L = w.L;
    putByte(w, pluto::kTable);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    // The key sits under the value, so a copy is pushed to put it on top for writeValue. Popping
    // the copy leaves the original key in place for lua_next.
    while (lua_next(L, table)) {
        lua_pushvalue(L, -2);
        writeValue(w, depth + 1);  // the key
        lua_pop(L, 1);
        writeValue(w, depth + 1);  // the value
        lua_pop(L, 1);
    }
    putByte(w, pluto::kNil);  // no key is nil: the end of the entries
    // The metatable follows the end marker as an ordinary value, so a metatable shared by many
    // tables is written once and then by reference.
    if (lua_getmetatable(L, table)) {
        writeValue(w, depth + 1);
        lua_pop(L, 1);
    } else {
        putByte(w, pluto::kNil);
    }
}

void writeFunction(Writer& w, int depth) {
    lua_State* L = w.L;
    const int function = lua_gettop(L);
    // A C function has no bytecode for lua_dump, so only the permanents lookup, tried earlier in
    // writeValue, can write one.
    if (lua_iscfunction(L, function))
        luaL_error(
            L, "pluto.persist: a C function can only be persisted through the permanents table");
    // The code goes to its own buffer first, because its length must be written before it.
    Buffer* code = newBuffer(L);
    lua_pushvalue(L, function);
    // lua_dump dumps the function at the top, so a copy is pushed and popped afterwards, keeping
    // the stack as it was.
    const int failed = lua_dump(L, dumpWriter, code);
    lua_pop(L, 1);
    if (failed) luaL_error(L, "pluto.persist: the function could not be dumped");
    putByte(w, pluto::kFunction);
    putVarint(w, code->size);
    append(L, w.out, code->data, code->size);
    lua_pop(L, 1);  // the code buffer

    // lua_getupvalue returns null past the last upvalue, which ends the count.
    int upvalues = 0;
    while (lua_getupvalue(L, function, upvalues + 1)) {
        lua_pop(L, 1);
        ++upvalues;
    }
    putVarint(w, static_cast<uint64_t>(upvalues));
    for (int i = 1; i <= upvalues; ++i) {
        lua_getupvalue(L, function, i);
        writeValue(w, depth + 1);
        lua_pop(L, 1);
    }

    lua_getfenv(L, function);
    // A function whose environment is the globals table is marked with one byte, so the globals
    // table itself is never written.
    if (lua_rawequal(L, -1, LUA_GLOBALSINDEX)) {
        putByte(w, pluto::kGlobalsEnvironment);
    } else {
        putByte(w, pluto::kOwnEnvironment);
        writeValue(w, depth + 1);
    }
    lua_pop(L, 1);
}

// Writes the value at the top of the stack and leaves the stack as it was.
void writeValue(Writer& w, int depth) {
    lua_State* L = w.L;
    // Each level takes a few stack slots, and lua_checkstack fails instead of overflowing the
    // stack; both limits give the same error.
    if (depth > pluto::kMaxDepth || !lua_checkstack(L, 8))
        luaL_error(L, "pluto.persist: the value is nested more than %d levels deep",
                   pluto::kMaxDepth);
    const int type = lua_type(L, -1);
    switch (type) {
        case LUA_TNIL:
            putByte(w, pluto::kNil);
            return;
        case LUA_TBOOLEAN:
            putByte(w, lua_toboolean(L, -1) ? pluto::kTrue : pluto::kFalse);
            return;
        case LUA_TNUMBER:
            putByte(w, pluto::kNumber);
            putNumber(w, lua_tonumber(L, -1));
            return;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            putByte(w, pluto::kString);
            putVarint(w, length);
            append(L, w.out, text, length);
            return;
        }
        default:
            break;
    }

    // Everything past the switch is looked up in permanents before the seen table, so a permanent
    // object never gets a number.
    if (writePermanent(w, depth)) return;

    // An object written before is written as its number.
    lua_pushvalue(L, -1);
    lua_rawget(L, w.seen);
    if (!lua_isnil(L, -1)) {
        const lua_Integer number = lua_tointeger(L, -1);
        lua_pop(L, 1);
        putByte(w, pluto::kReference);
        putVarint(w, static_cast<uint64_t>(number));
        return;
    }
    lua_pop(L, 1);

    if (type != LUA_TTABLE && type != LUA_TFUNCTION)
        luaL_error(L,
                   "pluto.persist: a %s value can only be persisted through the permanents table",
                   lua_typename(L, type));
    // Numbered before the contents, so that a cycle finds it.
    lua_pushvalue(L, -1);
    // A table that holds itself takes number 0 here, so its inner occurrence is written as
    // reference 0.
    lua_pushinteger(L, w.nextNumber++);
    lua_rawset(L, w.seen);
    if (type == LUA_TTABLE)
        writeTable(w, depth);
    else
        writeFunction(w, depth);
}

}  // namespace

int plutoPersist(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    // The arguments are trimmed to two, so the seen table lands at index 3 as the Writer expects;
    // the permanents table is index 1.
    lua_settop(L, 2);
    lua_newtable(L);  // 3: seen objects
    // The output buffer sits at index 4, above the seen table, and stays there until the call
    // returns.
    Writer w{L, 1, 3, newBuffer(L), 0};
    append(L, w.out, pluto::kMagic, pluto::kMagicSize);
    lua_pushvalue(L, 2);
    writeValue(w, 0);
    lua_pop(L, 1);
    // The bytes are copied into a Lua string; the buffer itself is freed later by the collector.
    lua_pushlstring(L, w.out->data, w.out->size);
    return 1;
}

}  // namespace vantrel::lua
