/*
 * Checks a method's argument against its declared ArgKind by exact Lua type, so a numeric string
 * never passes as a number and a number never passes as a string.
 */
#include "lua/lua_class.h"

namespace vantrel::lua {

bool argumentFits(lua_State* L, int index, ArgKind kind) {
    const int type = lua_type(L, index);
    switch (kind) {
        case ArgKind::kNone:
        case ArgKind::kAny:
            return true;
        case ArgKind::kNumber:
            return type == LUA_TNUMBER;
        case ArgKind::kString:
            return type == LUA_TSTRING;
        case ArgKind::kTable:
            return type == LUA_TTABLE;
        case ArgKind::kStringOrTable:
            return type == LUA_TSTRING || type == LUA_TTABLE;
    }
    return false;
}

}  // namespace vantrel::lua
