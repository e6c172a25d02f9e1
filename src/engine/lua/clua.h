#pragma once

#include <lua.hpp>
#include <string>

#include "lua/small_block_allocator.h"
#include "script/script_block.h"

namespace vantrel {

class CVantrel;

// The engine's Lua 5.1 interpreter and the object through which Lua drives
// the engine. Every function the engine calls in Lua gets this object as its
// first argument; Lua calls its methods with the colon syntax
// (`L:tag("print")`).
//
// Methods never raise Lua errors: a wrong argument or a failure stores its
// message in lastError and the method returns nil (or nothing). The engine's
// own calls into Lua (doString, callFunction, filterTag) return true on
// failure with Lua's message in lastError.
//
// The global `CLua` is also callable from Lua; such an object is not
// connected to the engine: its methods that reach the engine do nothing and
// return nil.
class CLua {
  public:
    explicit CLua(CVantrel& engine);
    virtual ~CLua();
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    const std::string& lastError() const { return m_lastError; }
    // Whether lastError came from Lua (and may quote script text in the
    // scenario character set) rather than from the bridge's own messages.
    bool lastErrorFromLua() const { return m_lastErrorFromLua; }
    lua_State* state() const { return m_state; }

    // Loads `text` as a chunk and runs it.
    bool doString(const std::string& text);
    // Calls the function at the dotted global name `name` with this object
    // and, when `parameters` has any, a table of them (name -> string).
    bool callFunction(const std::string& name, const CScriptBlock& parameters);
    // Offers the block to the tag filter; `skip` tells whether the filter
    // took it. Without a filter, `skip` is false and nothing runs in Lua.
    bool filterTag(const CScriptBlock& block, bool& skip);
    bool hasTagFilter() const { return m_hasTagFilter; }

    // The methods Lua calls (the argument is at index 2).
    int include(lua_State* L);
    int debug(lua_State* L);
    int now(lua_State* L);
    int random(lua_State* L);
    int tag(lua_State* L);
    int enqueueTag(lua_State* L);
    int var(lua_State* L);
    int setTagFilter(lua_State* L);
    int getScriptStatus(lua_State* L);
    int setScriptStatus(lua_State* L);
    int getScriptStack(lua_State* L);
    int setScriptStack(lua_State* L);
    int getScriptBlock(lua_State* L);
    int setEventHandler(lua_State* L);
    int isPush(lua_State* L);
    int isDown(lua_State* L);
    int isDownEdge(lua_State* L);
    int isUpEdge(lua_State* L);
    int isDecide(lua_State* L);
    int getMousePoint(lua_State* L);

    // Called by the binding.
    void wrongArgument(const char* message) { setError(message); }
    void internalError(const char* message) { setError(message); }

    static const char* const kFunctionNotFound;
    static const char* const kIncludeNotFound;
    static const char* const kBlockNotFound;

  private:
    // An object made from Lua: no state and no engine of its own.
    struct Detached {};
    explicit CLua(Detached) {}
    static CLua* makeDetached();

    // Records one of the bridge's own messages.
    void setError(const char* message) {
        m_lastError = message;
        m_lastErrorFromLua = false;
    }
    // Pushes the engine's object.
    void pushSelf(lua_State* L) const;
    // Takes the error value at the top into lastError and pops it.
    void takeError(lua_State* L);
    // The block a `tag` or `enqueueTag` argument describes (line -1).
    CScriptBlock blockFromArgument(lua_State* L) const;

    std::string m_lastError;
    bool m_lastErrorFromLua = false;
    // Outlives the state, which the destructor closes.
    lua::SmallBlockAllocator m_allocator;
    lua_State* m_state = nullptr;
    CVantrel* m_engine = nullptr;
    int m_tagFilter = LUA_REFNIL;  // registry reference; LUA_REFNIL for nil
    bool m_hasTagFilter = false;
    int m_self = LUA_NOREF;  // registry reference of the engine's object
};

}  // namespace vantrel
