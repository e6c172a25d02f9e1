#pragma once

// Persistence of Lua values to text and back:
//
//   pluto.persist(permanents, value)  -> text
//   pluto.unpersist(permanents, text) -> value
//
// persist writes nil, booleans, numbers (bit-exact), strings, tables (with
// shared references, cycles and metatables) and Lua functions (bytecode and
// upvalues). Any other value (C functions, userdata, threads) can only be
// written when it is a key of `permanents`: the object is written as its
// value there. For unpersist, `permanents` maps those values back to objects.
// Every failure is a Lua error with a message; damaged text never crashes
// and allocates no more than its length justifies.

#include <lua.hpp>

namespace vantrel::lua {

// Sets the global table `pluto` with persist and unpersist.
void openPluto(lua_State* L);

int plutoPersist(lua_State* L);
int plutoUnpersist(lua_State* L);

}  // namespace vantrel::lua
