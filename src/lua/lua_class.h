#pragma once

// A small typed binding of one C++ class into Lua 5.1: objects are full
// userdata holding a pointer, one metatable per class, methods called with
// the colon syntax and checked by the type of their one argument before the
// C++ code sees them.
//
// C++ exceptions never cross into Lua: a method that throws is reported to
// the object (internalError) and returns nothing. The only Lua error a bound
// method raises is for a call without an object of the class as `self`.
//
// The class T provides:
//   void wrongArgument(const char* message);  // a method got a wrong argument
//   void internalError(const char* message);  // a method threw

#include <cstddef>
#include <exception>
#include <lua.hpp>

namespace vantrel::lua {

// What the one argument of a method (stack index 2) must be.
enum class ArgKind {
    kNone,           // no argument; anything given is ignored
    kAny,            // any value, nil included
    kNumber,         // a Lua number
    kString,         // a Lua string (numbers are not converted)
    kTable,          // a Lua table
    kStringOrTable,  // either of the two
};

template <class T>
struct Method {
    const char* name;
    ArgKind argument;
    // Handed to T::wrongArgument when the argument has the wrong type.
    const char* wrongArgumentMessage;
    // Reads its argument at index 2, pushes its results and returns their count.
    int (T::*call)(lua_State* L);
    // A wrong argument returns an empty table instead of nothing.
    bool emptyTableOnWrongArgument = false;
};

// Whether the value at `index` fits `kind`.
bool argumentFits(lua_State* L, int index, ArgKind kind);

template <class T>
class LuaClass {
  public:
    // Registers the class under the global `name`: a table holding the
    // methods, callable (`name()`) to make a new object with `make`. The
    // object's metatable is kept in the registry under `name`. `methods`
    // must outlive the state.
    static void registerClass(lua_State* L, const char* name, const Method<T>* methods,
                              size_t count, T* (*make)()) {
        s_name = name;
        luaL_newmetatable(L, name);  // the objects' metatable
        lua_newtable(L);             // the methods table
        // Each method keeps its entry and the objects' metatable as upvalues,
        // so that checking `self` reads no registry key.
        for (size_t i = 0; i < count; ++i) {
            lua_pushlightuserdata(L, const_cast<Method<T>*>(&methods[i]));
            lua_pushvalue(L, -3);
            lua_pushcclosure(L, &LuaClass::trampoline, 2);
            lua_setfield(L, -2, methods[i].name);
        }
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "__index");
        lua_pushcfunction(L, &LuaClass::collect);
        lua_setfield(L, -3, "__gc");
        // The methods table's own metatable makes it a constructor.
        lua_newtable(L);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(make));
        lua_pushcclosure(L, &LuaClass::construct, 1);
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -2);
        lua_setglobal(L, name);
        lua_pop(L, 1);
    }

    // Pushes a userdata for `object`; with `owned` the userdata deletes it
    // when collected.
    static void push(lua_State* L, T* object, bool owned) {
        auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
        box->object = object;
        box->owned = owned;
        luaL_getmetatable(L, s_name);
        lua_setmetatable(L, -2);
    }

    // The object of the userdata at `index`, null when it is none of ours.
    static T* get(lua_State* L, int index) {
        Box* found = boxAt(L, index);
        return found ? found->object : nullptr;
    }

  private:
    struct Box {
        T* object;
        bool owned;
    };

    static Box* boxAt(lua_State* L, int index) {
        void* data = lua_touserdata(L, index);
        if (!data || !lua_getmetatable(L, index)) return nullptr;
        luaL_getmetatable(L, s_name);
        const bool ours = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        return ours ? static_cast<Box*>(data) : nullptr;
    }

    static int trampoline(lua_State* L) {
        const auto* method = static_cast<const Method<T>*>(lua_touserdata(L, lua_upvalueindex(1)));
        Box* box = static_cast<Box*>(lua_touserdata(L, 1));
        if (box) {
            if (!lua_getmetatable(L, 1)) {
                box = nullptr;
            } else {
                if (!lua_rawequal(L, -1, lua_upvalueindex(2))) box = nullptr;
                lua_pop(L, 1);
            }
        }
        if (!box || !box->object)
            return luaL_error(L, "%s.%s: call it with ':' on a %s object", s_name, method->name,
                              s_name);
        T& self = *box->object;
        if (!argumentFits(L, 2, method->argument)) {
            self.wrongArgument(method->wrongArgumentMessage);
            if (!method->emptyTableOnWrongArgument) return 0;
            lua_newtable(L);
            return 1;
        }
        const int base = lua_gettop(L);
        try {
            return (self.*(method->call))(L);
        } catch (const std::exception& error) {
            self.internalError(error.what());
        } catch (...) {
            self.internalError("unknown C++ exception");
        }
        lua_settop(L, base);
        return 0;
    }

    static int construct(lua_State* L) {
        auto make = reinterpret_cast<T* (*)()>(lua_touserdata(L, lua_upvalueindex(1)));
        T* object = nullptr;
        try {
            object = make();
        } catch (...) {
            object = nullptr;
        }
        if (!object) return 0;
        push(L, object, true);
        return 1;
    }

    static int collect(lua_State* L) {
        if (Box* box = boxAt(L, 1)) {
            if (box->owned) delete box->object;
            box->object = nullptr;
        }
        return 0;
    }

    static inline const char* s_name = "";
};

}  // namespace vantrel::lua
