// pluto.unpersist on any text. A text that reads is persisted again, so the
// writer sees every shape the reader can build. Functions are loaded but
// never called.
#include <cstdint>
#include <lua.hpp>

#include "lua/pluto.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    if (!L) return 0;
    luaopen_base(L);
    lua::openPluto(L);
    lua_settop(L, 0);

    // Permanents: the name "print" stands for the function print.
    lua_newtable(L);  // 1: for unpersist, name -> object
    lua_getglobal(L, "print");
    lua_setfield(L, 1, "print");
    lua_newtable(L);  // 2: for persist, object -> name
    lua_getglobal(L, "print");
    lua_pushstring(L, "print");
    lua_rawset(L, 2);

    lua_getglobal(L, "pluto");
    lua_getfield(L, -1, "unpersist");
    lua_pushvalue(L, 1);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 2, 1, 0) == 0) {
        lua_getfield(L, 3, "persist");
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pcall(L, 2, 1, 0);
    }
    lua_close(L);
    return 0;
}
