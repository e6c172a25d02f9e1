// pluto.unpersist. Every read checks the bytes left first; a count is never
// trusted beyond them. Errors leave by longjmp (luaL_error) through frames
// that hold only trivially destructible locals.
#include <cmath>
#include <cstring>

#include "lua/bytecode_check.h"
#include "lua/pluto.h"
#include "lua/pluto_format.h"

namespace vantrel::lua {

namespace {

// Cursor over the text and stack indices of the two tables. nextNumber counts the objects made so
// far, matching the writer's numbering.
struct Reader {
    lua_State* L;
    const unsigned char* p;
    size_t left;
    int permanents;  // stack index of the permanents table
    int objects;     // stack index of the table: number -> table or function
    lua_Integer nextNumber;
};

// Every check on the input ends here, with a message naming what was wrong.
[[noreturn]] void damaged(Reader& r, const char* what) {
    luaL_error(r.L, "pluto.unpersist: damaged data (%s)", what);
    for (;;) {
    }  // luaL_error does not return
}

uint8_t getByte(Reader& r) {
    if (r.left < 1) damaged(r, "it ends too early");
    --r.left;
    return *r.p++;
}

uint64_t getVarint(Reader& r) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = getByte(r);
        // The tenth byte holds only bit 63, so anything above 1 would overflow; ten 0xFF bytes
        // fail here. A byte of 0 or 1 has its continuation bit clear, so a varint never runs past
        // ten bytes.
        if (shift == 63 && byte > 1) damaged(r, "a number is too large");
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// A length of bytes that must all follow.
size_t getLength(Reader& r) {
    const uint64_t length = getVarint(r);
    // Compared with the bytes left before anything is allocated, so a huge length in short text
    // fails instead of making a huge string.
    if (length > r.left) damaged(r, "a length runs past its end");
    return static_cast<size_t>(length);
}

lua_Number getNumber(Reader& r) {
    if (r.left < 8) damaged(r, "it ends too early");
    uint64_t bits = 0;
    // Assembles the little-endian bytes written by putNumber, whatever the host's byte order.
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(r.p[i]) << (8 * i);
    r.p += 8;
    r.left -= 8;
    lua_Number number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

void readValue(Reader& r, int depth);

// Keeps the object at the top under the next number.
void remember(Reader& r) {
    lua_pushvalue(r.L, -1);
    // Objects are numbered from 0 in the order they are made, the same order persist numbers them
    // in.
    lua_rawseti(r.L, r.objects, static_cast<int>(r.nextNumber++));
}

void readTable(Reader& r, int depth) {
    lua_State* L = r.L;
    lua_newtable(L);
    // Remembered before the entries are read, so a reference inside the table back to itself finds
    // the partly built table.
    remember(r);
    const int table = lua_gettop(L);
    for (;;) {
        readValue(r, depth + 1);  // the key, nil after the last entry
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        // A NaN cannot be a table key, so it is reported as damaged data before lua_rawset sees
        // it.
        if (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))
            damaged(r, "a table key is NaN");
        readValue(r, depth + 1);
        lua_rawset(L, table);
    }
    readValue(r, depth + 1);  // the metatable
    if (lua_istable(L, -1))
        lua_setmetatable(L, table);
    else if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        damaged(r, "a metatable is not a table");
}

struct Chunk {
    const char* data;
    size_t size;
};

// lua_Reader that hands over the whole chunk in one call; the next call gets size 0, which ends
// the load.
const char* chunkReader(lua_State*, void* chunk, size_t* size) {
    auto* c = static_cast<Chunk*>(chunk);
    *size = c->size;
    c->size = 0;
    return c->data;
}

void readFunction(Reader& r, int depth) {
    lua_State* L = r.L;
    const size_t length = getLength(r);
    int upvalues = 0;
    // The bytecode is checked before lua_load, which allocates by the counts inside it; the check
    // also gives the main function's upvalue count.
    if (!checkBytecode(r.p, length, upvalues)) damaged(r, "a function's code is not valid");
    Chunk chunk{reinterpret_cast<const char*>(r.p), length};
    r.p += length;
    r.left -= length;
    if (lua_load(L, chunkReader, &chunk, "=pluto") != 0)
        luaL_error(L, "pluto.unpersist: damaged data (a function does not load: %s)",
                   lua_tostring(L, -1));
    // Numbered right after loading and before its upvalues, the same place persist numbers it.
    remember(r);
    const int function = lua_gettop(L);
    // The written count must equal the code's count, so every upvalue index set below exists.
    if (getVarint(r) != static_cast<uint64_t>(upvalues))
        damaged(r, "a function's upvalue count does not match its code");
    for (int i = 1; i <= upvalues; ++i) {
        readValue(r, depth + 1);
        // lua_setupvalue pops the value read into the upvalue.
        lua_setupvalue(L, function, i);
    }
    const uint8_t environment = getByte(r);
    if (environment == pluto::kOwnEnvironment) {
        readValue(r, depth + 1);
        if (!lua_istable(L, -1)) damaged(r, "a function's environment is not a table");
        lua_setfenv(L, function);
    } else if (environment != pluto::kGlobalsEnvironment) {
        damaged(r, "a function's environment is unknown");
    }
}

// Pushes the next value.
void readValue(Reader& r, int depth) {
    lua_State* L = r.L;
    if (depth > pluto::kMaxDepth || !lua_checkstack(L, 8))
        luaL_error(L, "pluto.unpersist: the value is nested more than %d levels deep",
                   pluto::kMaxDepth);
    switch (getByte(r)) {
        case pluto::kNil:
            lua_pushnil(L);
            return;
        case pluto::kFalse:
            lua_pushboolean(L, 0);
            return;
        case pluto::kTrue:
            lua_pushboolean(L, 1);
            return;
        case pluto::kNumber:
            lua_pushnumber(L, getNumber(r));
            return;
        case pluto::kString: {
            const size_t length = getLength(r);
            lua_pushlstring(L, reinterpret_cast<const char*>(r.p), length);
            r.p += length;
            r.left -= length;
            return;
        }
        case pluto::kTable:
            readTable(r, depth);
            return;
        case pluto::kFunction:
            readFunction(r, depth);
            return;
        case pluto::kReference: {
            const uint64_t number = getVarint(r);
            // Only numbers already given out are accepted, so a reference can point back at an
            // object still being built but never forward.
            if (number >= static_cast<uint64_t>(r.nextNumber))
                damaged(r, "a reference names no earlier object");
            lua_rawgeti(L, r.objects, static_cast<int>(number));
            return;
        }
        case pluto::kPermanent:
            readValue(r, depth + 1);
            // The key read is looked up raw and replaced by its value; nil means the object is
            // missing, which is an error.
            lua_rawget(L, r.permanents);
            if (lua_isnil(L, -1))
                luaL_error(
                    L, "pluto.unpersist: a permanent object is missing from the permanents table");
            return;
        default:
            damaged(r, "unknown value kind");
    }
}

}  // namespace

int plutoUnpersist(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    size_t size = 0;
    const char* text = luaL_checklstring(L, 2, &size);
    lua_settop(L, 2);
    lua_newtable(L);  // 3: objects by number
    // Permanents at index 1, the text at 2 and the objects table at 3. The text string stays on
    // the stack, so r.p stays valid throughout the read.
    Reader r{L, reinterpret_cast<const unsigned char*>(text), size, 1, 3, 0};
    if (size < pluto::kMagicSize || std::memcmp(text, pluto::kMagic, pluto::kMagicSize) != 0)
        luaL_error(L, "pluto.unpersist: the text was not written by pluto.persist");
    r.p += pluto::kMagicSize;
    r.left -= pluto::kMagicSize;
    readValue(r, 0);
    // The text must hold exactly one value, so any trailing bytes count as damage.
    if (r.left != 0) damaged(r, "bytes follow the value");
    // The value is on top of the stack, above the objects table.
    return 1;
}

}  // namespace vantrel::lua
