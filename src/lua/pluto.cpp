/*
 * Registers persist and unpersist under the global table pluto, then pops the table that
 * luaL_register leaves, so the stack ends as it began.
 */
#include "lua/pluto.h"

namespace vantrel::lua {

void openPluto(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"persist", plutoPersist},
        {"unpersist", plutoUnpersist},
        {nullptr, nullptr},
    };
    luaL_register(L, "pluto", functions);
    lua_pop(L, 1);
}

}  // namespace vantrel::lua
