// pluto.persist and pluto.unpersist: round trips of every kind of value they
// write, the values they refuse, and damaged texts, which must all end in a
// Lua error.
#include "lua/pluto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Each test gets a fresh Lua state with the standard libraries and pluto opened; the destructor
// closes it.
class Pluto : public ::testing::Test {
  protected:
    Pluto() : L(luaL_newstate()) {
        luaL_openlibs(L);
        lua::openPluto(L);
    }
    ~Pluto() override { lua_close(L); }

    // Runs a chunk; "" when it succeeded, else Lua's message.
    std::string run(const std::string& code) {
        // A load error and a run error both leave one message on the stack, and || skips the pcall
        // when loading already failed.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") || lua_pcall(L, 0, 0, 0)) {
            std::string error = lua_tostring(L, -1);
            // Popping the message keeps the stack balanced for the next call.
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    // The persisted text of the global `value` with empty permanents.
    std::string persistGlobal(const char* global) {
        // Pushes the pluto table, persist, an empty permanents table and the value; pcall consumes
        // the last three and leaves one result above the pluto table.
        lua_getglobal(L, "pluto");
        lua_getfield(L, -1, "persist");
        lua_newtable(L);
        lua_getglobal(L, global);
        // On failure pcall leaves the error message as the result, so the returned text would then
        // be that message.
        EXPECT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        // The size from lua_tolstring keeps embedded zero bytes; a non-string result gives null
        // and an empty string.
        std::string result(text ? text : "", size);
        // Pops the result and the pluto table.
        lua_pop(L, 2);
        return result;
    }

    // Unpersists `text` with empty permanents; "" on success, else the error.
    std::string unpersist(const std::string& text) {
        // Restoring the saved top drops the pluto table and the result or error, whichever pcall
        // left.
        const int top = lua_gettop(L);
        lua_getglobal(L, "pluto");
        lua_getfield(L, -1, "unpersist");
        lua_newtable(L);
        lua_pushlstring(L, text.data(), text.size());
        std::string error;
        if (lua_pcall(L, 2, 1, 0) != 0) error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }

    lua_State* L;
};

TEST_F(Pluto, TablesKeepSharedReferencesCyclesMetatablesAndExactValues) {
    // Every check is a Lua assert, so run returns "" only if all held. The string with \0 and \255
    // checks byte-exact length 5, 1/x tells negative zero by giving -inf, tiny is the smallest
    // positive subnormal double, and the __index function shows the metatable came back.
    EXPECT_EQ(run(R"(
        local shared = {x = 1}
        local t = {a = shared, b = shared, list = {10, 20, 30},
                   s = "a\0b\255\n", [true] = false, [2.5] = "half",
                   nan = 0/0, inf = 1/0, ninf = -1/0, negzero = -tonumber("0"),
                   tiny = 4.9406564584124654e-324, third = 1/3, big = 2^53 + 1}
        t.self = t
        shared.back = t
        setmetatable(t, {__index = function(_, k) return "missing " .. k end})
        local u = pluto.unpersist({}, pluto.persist({}, t))
        assert(u ~= t)
        assert(u.a == u.b and u.a.x == 1, "shared subtable")
        assert(u.self == u and u.a.back == u, "cycles")
        assert(#u.list == 3 and u.list[3] == 30)
        assert(u.s == "a\0b\255\n" and #u.s == 5)
        assert(u[true] == false and u[2.5] == "half")
        assert(u.nan ~= u.nan)
        assert(u.inf == 1/0 and u.ninf == -1/0)
        assert(1 / t.negzero == -1/0 and 1 / u.negzero == -1/0, "sign of zero")
        assert(u.tiny == 4.9406564584124654e-324 and u.tiny > 0)
        assert(u.third == 1/3 and u.big == 2^53 + 1)
        assert(u.nothere == "missing nothere", "metatable")
        for _, v in ipairs({nil, true, false, 42, "", "text"}) do
            assert(pluto.unpersist({}, pluto.persist({}, v)) == v)
        end
        assert(pluto.unpersist({}, pluto.persist({}, nil)) == nil)
    )"),
              "");
}

TEST_F(Pluto, FunctionsKeepTheirCodeUpvaluesAndEnvironment) {
    // After two calls on the copy, counter() still returns 11, so the copy's upvalue is separate;
    // fact reaches itself through an upvalue; setfenv gives a closure its own environment table,
    // which must travel with it.
    EXPECT_EQ(run(R"(
        local count = 10
        local function counter() count = count + 1; return count end
        local f = pluto.unpersist({}, pluto.persist({}, counter))
        assert(f() == 11 and f() == 12, "upvalue carried")
        assert(counter() == 11, "the copy has its own upvalue")

        local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
        assert(pluto.unpersist({}, pluto.persist({}, fact))(5) == 120, "recursive upvalue")

        -- Two closures over one table still share that table.
        local state = {n = 0}
        local pair = {inc = function() state.n = state.n + 1 end,
                      get = function() return state.n end}
        local p = pluto.unpersist({}, pluto.persist({}, pair))
        p.inc(); p.inc()
        assert(p.get() == 2)

        -- Globals are the unpersisting state's; another environment travels along.
        local g = pluto.unpersist({}, pluto.persist({}, function() return string.rep("a", 3) end))
        assert(g() == "aaa")
        local own = setfenv(function() return value end, {value = "own"})
        assert(pluto.unpersist({}, pluto.persist({}, own))() == "own")
    )"),
              "");
}

TEST_F(Pluto, PermanentsStandForObjectsByIdentity) {
    // persist maps each object to a key and unpersist maps keys back to objects, so the two tables
    // are inverses; print appears twice but maps to one key, and leaving out the coroutine's key
    // true makes unpersist fail with a message mentioning "permanent".
    EXPECT_EQ(run(R"(
        local co = coroutine.create(function() end)
        local t = {p = print, out = io.stdout, co = co, again = print}
        local text = pluto.persist({[print] = "print", [io.stdout] = 1, [co] = true}, t)
        local u = pluto.unpersist({print = print, [1] = io.stdout, [true] = co}, text)
        assert(u.p == print and u.again == print and u.out == io.stdout and u.co == co)
        local ok, err = pcall(pluto.unpersist, {print = print, [1] = io.stdout}, text)
        assert(not ok and err:find("permanent"), err)
    )"),
              "");
}

TEST_F(Pluto, ValuesThatCannotBeWrittenGiveAClearError) {
    struct Case {
        const char* value;
        const char* message;
    } cases[] = {
        {"io.stdout", "a userdata value can only be persisted through the permanents table"},
        {"coroutine.create(function() end)", "a thread value can only be persisted"},
        {"{f = print}", "a C function can only be persisted"},
        {"newproxy()", "a userdata value"},
    };
    // Each value is persisted under pcall and the error rethrown at level 0, so run returns the
    // bare message without a position prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string error = run(std::string("local ok, err = pcall(pluto.persist, {}, ") +
                                      c.value + ") assert(not ok) error(err, 0)");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A chain deeper than the limit is refused, not a crash.
    const std::string error =
        run("local t = {} for i = 1, 5000 do t = {t} end "
            "local ok, err = pcall(pluto.persist, {}, t) assert(not ok) error(err, 0)");
    // 5000 nested tables must exceed the nesting limit.
    EXPECT_NE(error.find("nested more than"), std::string::npos) << error;
}

TEST_F(Pluto, DamagedTextsEndInALuaError) {
    EXPECT_EQ(run(R"(
        local up = 5
        sample = {1, "two", {3}, f = function(x) return x + up end, n = 1.5}
        sample.self = sample
    )"),
              "");
    // The sample holds a cycle, a function with an upvalue, a string and a non-integer number, so
    // truncation and damage hit many kinds of value.
    const std::string good = persistGlobal("sample");
    ASSERT_EQ(unpersist(good), "");

    // Every truncation.
    for (size_t length = 0; length < good.size(); ++length) {
        // Every proper prefix, from empty to one byte short, must fail with a message naming
        // pluto.unpersist.
        const std::string error = unpersist(good.substr(0, length));
        EXPECT_NE(error.find("pluto.unpersist"), std::string::npos) << length << ": " << error;
    }
    // Every byte changed: an error or a value, never a crash.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string damaged = good;
        damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
        // The result is ignored: unpersist need only return, with an error or a value.
        unpersist(damaged);
    }

    // Every persisted text begins with these four bytes; most cases below append their bytes after
    // them.
    const std::string magic("VPL\x01", 4);
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "not written by pluto.persist"},
        {"wrong magic", "XXXX\x00", "not written by pluto.persist"},
        {"unknown kind", magic + "\x63", "unknown value kind"},
        {"trailing bytes", magic + std::string("\x00\x00", 2), "bytes follow the value"},
        {"string longer than the text", magic + "\x04\xFF\xFF\xFF\xFF\x0F" + "abc",
         "a length runs past its end"},
        {"varint too long", magic + "\x04\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", "too large"},
        {"reference before any object", magic + std::string("\x07\x00", 2),
         "names no earlier object"},
        {"reference ahead", magic + std::string("\x05\x04\x01k\x07\x05\x00\x00", 8),
         "names no earlier object"},
        {"NaN key",
         magic + "\x05\x03" + std::string("\x00\x00\x00\x00\x00\x00\xF8\x7F", 8) + "\x02", "NaN"},
        {"metatable not a table", magic + std::string("\x05\x00\x02", 3), "metatable"},
        {"function of junk", magic + "\x06\x03xyz", "code is not valid"},
        {"function length past the end", magic + "\x06\x7F", "a length runs past its end"},
        {"permanent not there", magic + "\x08\x04\x01p", "permanents table"},
        {"deep nesting", magic + std::string(3000, '\x05'), "nested more than"},
        {"table never ends", magic + "\x05\x02\x02\x02\x02", "ends too early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case passes if the message contains its fragment.
        const std::string error = unpersist(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(Pluto, FunctionCodeIsCheckedBeforeItLoads) {
    // The closure has two upvalues, a and b, whose count the persisted form records.
    EXPECT_EQ(run("local a, b = 1, 2 sample = function() return a + b end"), "");
    const std::string good = persistGlobal("sample");
    ASSERT_EQ(unpersist(good), "");
    // The code starts after the magic, the kind and a one- or two-byte length.
    const size_t code = good.find("\x1bLua");
    ASSERT_NE(code, std::string::npos);
    // A header of another build, an upvalue count that does not match and a
    // count inside the code that claims more than the text holds.
    std::string otherHeader = good;
    otherHeader[code + 8] = 4;  // sizeof(size_t)
    EXPECT_NE(unpersist(otherHeader).find("code is not valid"), std::string::npos);
    std::string upvalues = good;
    // When the length byte just before the code is under 0x80 it is the whole length, so afterCode
    // is the first byte after the code, where the test expects 2 for a and b.
    const size_t afterCode = code + (static_cast<unsigned char>(good[code - 1]) & 0x7F);
    if (static_cast<unsigned char>(good[code - 1]) < 0x80) {
        ASSERT_EQ(upvalues[afterCode], 2);
        upvalues[afterCode] = 1;
        EXPECT_NE(unpersist(upvalues).find("upvalue count"), std::string::npos);
    }
    std::string hugeCount = good;
    // After the header: source string (size_t + bytes), two ints, four bytes,
    // then the instruction count.
    size_t sourceLength = 0;
    // The source string's size_t length is read in native byte order right after the 12-byte
    // header.
    std::memcpy(&sourceLength, good.data() + code + 12, sizeof sourceLength);
    // Header 12, then sizeof(size_t) plus sourceLength for the source, 8 for two ints and 4 single
    // bytes; e.g. with an 8-byte size_t and a 6-byte source, 12 + 8 + 6 + 8 + 4 = 38.
    const size_t instructions = code + 12 + sizeof(size_t) + sourceLength + 8 + 4;
    // On a little-endian build byte 3 is the count's highest byte, making it at least 0x7F000000,
    // far more than the text holds.
    hugeCount[instructions + 3] = 0x7F;
    EXPECT_NE(unpersist(hugeCount).find("code is not valid"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
