/*
 * Bridges an embedded Lua state and the engine. The constructor opens the standard libraries,
 * registers the `kMethods` table as the methods of a `CLua` class and keeps a registry reference
 * to a userdata for this object, which is passed as `self` to every script function the engine
 * calls. Engine-side calls (`doString`, `callFunction`, `filterTag`) run Lua under `lua_pcall` and
 * report failure by returning true, with the message kept through `takeError` or `setError`.
 * Lua-side methods read their argument at stack index 2 (index 1 is `self`) and do nothing, or
 * fall back, when `m_engine` is null.
 */
#include "engine/lua/clua.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/clock.h"
#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/read_game_file.h"
#include "input/input.h"
#include "lua/lua_class.h"
#include "lua/pluto.h"

namespace vantrel {

// Error texts stored through `setError` when a lookup fails; they are not raised as Lua errors.
const char* const CLua::kFunctionNotFound = "指定されたメソャhが見つかりません";
const char* const CLua::kIncludeNotFound = "includeメソャhで対象のファイルが見つかりません";
const char* const CLua::kBlockNotFound =
    "getScriptBlockメソャhの引数が不正です。指定されたブロックは見つかりません";

namespace {

using lua::ArgKind;
using Binding = lua::LuaClass<CLua>;

// Shared by the method table (a wrong argument type) and by `getScriptBlock`'s own check of the
// table's fields, so both report the same text.
const char* const kBlockArgument = "getScriptBlockメソャhの引数が不正です";

// The methods in the order Lua sees them registered.
const lua::Method<CLua> kMethods[] = {
    {"include", ArgKind::kString, "includeメソャhの引数が不正です", &CLua::include},
    {"debug", ArgKind::kString, "debugメソャhの引数が不正です", &CLua::debug},
    {"now", ArgKind::kNone, nullptr, &CLua::now},
    {"random", ArgKind::kNone, nullptr, &CLua::random},
    {"tag", ArgKind::kStringOrTable, "tagメソャhの引数が不正です", &CLua::tag},
    {"enqueueTag", ArgKind::kStringOrTable, "tagメソャhの引数が不正です", &CLua::enqueueTag},
    {"var", ArgKind::kString, "varメソャhの引数が不正です", &CLua::var},
    {"setTagFilter", ArgKind::kAny, nullptr, &CLua::setTagFilter},
    {"getScriptStatus", ArgKind::kNone, nullptr, &CLua::getScriptStatus},
    {"setScriptStatus", ArgKind::kNumber, "setScriptStatusメソャhの引数が不正です",
     &CLua::setScriptStatus},
    {"getScriptStack", ArgKind::kNone, nullptr, &CLua::getScriptStack},
    {"setScriptStack", ArgKind::kTable, "setScriptStackメソャhの引数が不正です",
     &CLua::setScriptStack},
    {"getScriptBlock", ArgKind::kTable, kBlockArgument, &CLua::getScriptBlock, true},
    {"setEventHandler", ArgKind::kTable, "setEventHandlerメソャhの引数が不正です",
     &CLua::setEventHandler},
    {"isPush", ArgKind::kNumber, "isPushメソャhの引数が不正です", &CLua::isPush},
    {"isDown", ArgKind::kNumber, "isDownメソャhの引数が不正です", &CLua::isDown},
    {"isDownEdge", ArgKind::kNumber, "isDownEdgeメソャhの引数が不正です", &CLua::isDownEdge},
    {"isUpEdge", ArgKind::kNumber, "isUpEdgeメソャhの引数が不正です", &CLua::isUpEdge},
    {"isDecide", ArgKind::kNumber, "isDecideメソャhの引数が不正です", &CLua::isDecide},
    {"getMousePoint", ArgKind::kNone, nullptr, &CLua::getMousePoint},
};

// A Lua number as an int: truncated toward zero, held within the int range,
// NaN as 0.
int toInt(lua_Number number) {
    // NaN is tested first because every comparison with NaN is false and casting it to int is
    // undefined; e.g. 3.9 gives 3, -3.9 gives -3, 1e10 gives INT_MAX.
    if (std::isnan(number)) return 0;
    if (number >= static_cast<lua_Number>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= static_cast<lua_Number>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

// A value that is neither string nor number gives an empty string; a number at `index` is turned
// into a string on the stack.
std::string toString(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// The string at `index` (which must be a string: numbers would be
// converted in place).
std::string_view toView(lua_State* L, int index) {
    // The view points into memory Lua owns, so it is valid only while that value stays on the
    // stack.
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string_view(text, length);
}

// Pushes a table of the block's parameters (name -> string value).
void pushParameters(lua_State* L, const CScriptBlock& block) {
    // Raw sets run no metamethods; if the block holds a key twice, the later value wins.
    lua_createtable(L, 0, static_cast<int>(block.paramCount()));
    for (const CScriptBlock::Param param : block) {
        lua_pushlstring(L, param.key.data(), param.key.size());
        lua_pushlstring(L, param.value.data(), param.value.size());
        lua_rawset(L, -3);
    }
}

// The functions below run inside lua_pcall: Lua errors leave them by
// longjmp, so they hold nothing that needs destruction.

// (name, self [, parameters]) -> true after calling the function at the
// dotted global name, false when there is none.
int callByName(lua_State* L) {
    // Walks the dotted name one part at a time, replacing the parent table on the stack:
    // "ui.menu.open" reads globals.ui, then .menu, then .open. A part that is not a table ends
    // with false; `lua_gettable` may run `__index` metamethods, whose errors reach the caller's
    // pcall.
    const int arguments = lua_gettop(L) - 1;
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    const char* const end = name + length;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const char* part = name;;) {
        const void* found = std::memchr(part, '.', static_cast<size_t>(end - part));
        const char* dot = found ? static_cast<const char*>(found) : end;
        if (!lua_istable(L, -1)) {
            lua_pushboolean(L, 0);
            return 1;
        }
        lua_pushlstring(L, part, static_cast<size_t>(dot - part));
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == end) break;
        part = dot + 1;
    }
    if (!lua_isfunction(L, -1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Forwards `self` and the optional parameter table; errors raised by the function go to the
    // enclosing `lua_pcall`.
    for (int i = 2; i <= arguments + 1; ++i) lua_pushvalue(L, i);
    lua_call(L, arguments, 0);
    lua_pushboolean(L, 1);
    return 1;
}

// (filter, command, self, parameters) -> 1 when the filter's function for
// the command took the tag, else 0.
int callFilter(lua_State* L) {
    // A filter that is not a table, or has no function under the command name, leaves the tag
    // alone.
    if (!lua_istable(L, 1)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    if (!lua_isfunction(L, -1)) {
        lua_pushinteger(L, 0);
        return 1;
    }
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 4);
    lua_call(L, 2, 1);
    // A result that is no number (or numeric text) counts as 0.
    const lua_Number result = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
    lua_pushinteger(L, toInt(result) != 0 ? 1 : 0);
    return 1;
}

}  // namespace

// A failed state creation throws, so a constructed object always has a state. `m_self` pins this
// object's userdata in the registry so `pushSelf` can push it on every call.
CLua::CLua(CVantrel& engine) : m_engine(&engine) {
    m_state = lua::SmallBlockAllocator::newState(m_allocator);
    if (!m_state) throw std::bad_alloc();
    luaL_openlibs(m_state);
    Binding::registerClass(m_state, "CLua", kMethods, std::size(kMethods), &CLua::makeDetached);
    lua::openPluto(m_state);
    Binding::push(m_state, this, false);
    m_self = luaL_ref(m_state, LUA_REGISTRYINDEX);
}

CLua::~CLua() {
    // Lua code that runs while the state closes (a collected userdata's
    // __gc) finds no engine behind this object any more.
    m_engine = nullptr;
    // The filter reference is released before the state closes; `lua_close` then collects the
    // rest.
    if (!m_state) return;
    luaL_unref(m_state, LUA_REGISTRYINDEX, m_tagFilter);
    m_tagFilter = LUA_REFNIL;
    m_hasTagFilter = false;
    lua_close(m_state);
    m_state = nullptr;
}

// Factory given to the class registration; returns a raw `new` object built through the `Detached`
// constructor.
CLua* CLua::makeDetached() {
    return new CLua(Detached{});
}

void CLua::pushSelf(lua_State* L) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_self);
}

// A non-string error object, such as a table, is recorded as a note of its type; the error value
// is popped in both cases.
void CLua::takeError(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    m_lastErrorFromLua = true;
    if (text)
        m_lastError = text;
    else
        m_lastError = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    lua_pop(L, 1);
}

// Returns true on a compile or runtime error; the text itself serves as the chunk name.
bool CLua::doString(const std::string& text) {
    lua_State* L = m_state;
    if (luaL_loadbuffer(L, text.data(), text.size(), text.c_str()) != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
        takeError(L);
        return true;
    }
    return false;
}

// Even the lookup runs inside `lua_pcall`, so metamethod errors are caught. The stack is restored
// to `top` on every path; an absent function sets `kFunctionNotFound` and also returns true. With
// parameters, the call passes name, self and the table, and `callByName` sees two arguments.
bool CLua::callFunction(const std::string& name, const CScriptBlock& parameters) {
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, callByName);
    lua_pushlstring(L, name.data(), name.size());
    pushSelf(L);
    int arguments = 2;
    if (parameters.hasParams()) {
        pushParameters(L, parameters);
        ++arguments;
    }
    if (lua_pcall(L, arguments, 1, 0) != 0) {
        takeError(L);
        lua_settop(L, top);
        return true;
    }
    const bool found = lua_toboolean(L, -1);
    lua_settop(L, top);
    if (!found) setError(kFunctionNotFound);
    return !found;
}

// `skip` is cleared first so that it is false on every early return, including errors.
bool CLua::filterTag(const CScriptBlock& block, bool& skip) {
    skip = false;
    if (!m_hasTagFilter) return false;
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, callFilter);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_tagFilter);
    const std::string_view command = block.name();
    lua_pushlstring(L, command.data(), command.size());
    pushSelf(L);
    pushParameters(L, block);
    if (lua_pcall(L, 4, 1, 0) != 0) {
        takeError(L);
        lua_settop(L, top);
        return true;
    }
    skip = lua_tointeger(L, -1) != 0;
    lua_settop(L, top);
    return false;
}

// `luaL_loadfile` also fails on a syntax error, so a broken file in the current folder falls
// through to the game's files. Errors while running the chunk are recorded but not raised, so the
// calling script continues.
int CLua::include(lua_State* L) {
    const std::string file = toString(L, 2);
    // The process's current folder first, as Lua itself would find the file.
    if (luaL_loadfile(L, file.c_str()) == 0) {
        if (lua_pcall(L, 0, 0, 0) != 0) takeError(L);
        return 0;
    }
    lua_pop(L, 1);
    // Then the game's files: folders and pack archives.
    std::string content;
    if (readGameFile(file, content)) {
        setError(kIncludeNotFound);
        return 0;
    }
    // The "@" prefix makes Lua show the chunk name as a file name in messages.
    const std::string chunkName = "@" + file;
    if (luaL_loadbuffer(L, content.data(), content.size(), chunkName.c_str()) != 0 ||
        lua_pcall(L, 0, 0, 0) != 0)
        takeError(L);
    return 0;
}

int CLua::debug(lua_State* L) {
    const std::string text = toString(L, 2);
    log(0, "Lua: %s", m_engine ? m_engine->logText(text).c_str() : text.c_str());
    return 0;
}

// Without an engine, the time comes from the timer singleton instead.
int CLua::now(lua_State* L) {
    const uint32_t time =
        m_engine ? m_engine->systemTime() : CTimerResolution::instance().milliseconds();
    lua_pushnumber(L, static_cast<lua_Number>(time));
    return 1;
}

// Without an engine nothing is pushed, so Lua sees nil.
int CLua::random(lua_State* L) {
    if (!m_engine) return 0;
    lua_pushinteger(L, m_engine->nextRandom());
    return 1;
}

// A string argument gives a block with that command and no parameters. In a table, the command is
// the string at [1]; only string keys with string or number values become parameters, so [1] and
// other values are skipped, in `lua_next`'s unspecified order.
CScriptBlock CLua::blockFromArgument(lua_State* L) const {
    if (lua_type(L, 2) == LUA_TSTRING) return CScriptBlock(toView(L, 2), -1);
    // The command is the string at [1]; named first, so that the parameters
    // are added to a block that already has its name.
    lua_rawgeti(L, 2, 1);
    CScriptBlock block(lua_type(L, -1) == LUA_TSTRING ? toView(L, -1) : std::string_view(), -1);
    lua_pop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const int valueType = lua_type(L, -1);
            if (valueType == LUA_TSTRING) {
                // Keys were checked to be strings, so `toView` never converts a key in place,
                // which would break the `lua_next` traversal.
                block.set(toView(L, -2), toView(L, -1));
            } else if (valueType == LUA_TNUMBER) {
                // Numbers become integers written in decimal.
                char digits[16];
                // A number goes through `toInt` first, e.g. 2.7 becomes "2"; the longest int text,
                // 11 characters, fits in the buffer.
                const char* end =
                    std::to_chars(digits, digits + sizeof digits, toInt(lua_tonumber(L, -1))).ptr;
                block.set(toView(L, -2),
                          std::string_view(digits, static_cast<size_t>(end - digits)));
            }
        }
        lua_pop(L, 1);
    }
    return block;
}

// Runs the tag at once; `enqueueTag` instead appends it to the caret's pending list for later.
int CLua::tag(lua_State* L) {
    if (!m_engine) return 0;
    m_engine->dispatch(blockFromArgument(L), false);
    return 0;
}

int CLua::enqueueTag(lua_State* L) {
    if (!m_engine) return 0;
    m_engine->m_caret.pending.push_back(blockFromArgument(L));
    return 0;
}

int CLua::var(lua_State* L) {
    if (!m_engine) return 0;
    const std::string value = m_engine->variables().compute(toString(L, 2));
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

// `lua_settop(L, 2)` puts the filter, or nil when it is missing, on top for `luaL_ref`, which pops
// it; nil gives `LUA_REFNIL` and turns filtering off. The old reference is released first, and any
// non-nil value is accepted.
int CLua::setTagFilter(lua_State* L) {
    lua_settop(L, 2);
    luaL_unref(L, LUA_REGISTRYINDEX, m_tagFilter);
    m_hasTagFilter = !lua_isnil(L, 2);
    m_tagFilter = luaL_ref(L, LUA_REGISTRYINDEX);  // pops; LUA_REFNIL for nil
    return 0;
}

int CLua::getScriptStatus(lua_State* L) {
    if (!m_engine) return 0;
    lua_pushinteger(L, m_engine->status());
    return 1;
}

int CLua::setScriptStatus(lua_State* L) {
    if (!m_engine) return 0;
    m_engine->setStatus(toInt(lua_tonumber(L, 2)));
    return 0;
}

// Keys start at 0: saved frames outermost first, the current caret last; with two saved frames the
// current caret is at key 2. Lua's `#` operator does not count key 0.
int CLua::getScriptStack(lua_State* L) {
    lua_newtable(L);
    if (!m_engine) return 1;
    int index = 0;
    auto add = [&](const CVantrel::CCaret& position) {
        lua_createtable(L, 0, 2);
        lua_pushlstring(L, position.file.data(), position.file.size());
        lua_setfield(L, -2, "file");
        lua_pushnumber(L, position.index);
        lua_setfield(L, -2, "index");
        lua_rawseti(L, -2, index++);
    };
    for (const CVantrel::CCaret& saved : m_engine->m_callStack) add(saved);
    add(m_engine->m_caret);
    return 1;
}

// Only the current caret changes, not the saved frames; a field that is missing or of another type
// is left as it was, and a negative index becomes 0.
int CLua::setScriptStack(lua_State* L) {
    if (!m_engine) return 0;
    // Raw reads: no metamethod of the argument runs here.
    lua_pushstring(L, "file");
    lua_rawget(L, 2);
    if (lua_type(L, -1) == LUA_TSTRING) m_engine->m_caret.file = toString(L, -1);
    lua_pop(L, 1);
    lua_pushstring(L, "index");
    lua_rawget(L, 2);
    if (lua_type(L, -1) == LUA_TNUMBER)
        m_engine->m_caret.index = static_cast<unsigned>(std::max(0, toInt(lua_tonumber(L, -1))));
    lua_pop(L, 1);
    return 0;
}

int CLua::getScriptBlock(lua_State* L) {
    lua_pushstring(L, "file");
    lua_rawget(L, 2);
    lua_pushstring(L, "index");
    lua_rawget(L, 2);
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TNUMBER) {
        setError(kBlockArgument);
        lua_newtable(L);
        return 1;
    }
    const std::string file = toString(L, -2);
    const lua_Number index = lua_tonumber(L, -1);
    std::shared_ptr<const ScriptBlockList> blocks;
    if (m_engine) blocks = m_engine->scenarios().blocks(file);
    if (!blocks || !(index >= 0) || index >= static_cast<lua_Number>(blocks->size()) ||
        index != std::floor(index)) {
        setError(kBlockNotFound);
        lua_newtable(L);
        return 1;
    }
    const CScriptBlock& block = (*blocks)[static_cast<size_t>(index)];
    lua_createtable(L, 0, 3);
    const std::string_view command = block.name();
    lua_pushlstring(L, command.data(), command.size());
    lua_setfield(L, -2, "command");
    lua_pushinteger(L, block.line());
    lua_setfield(L, -2, "line");
    pushParameters(L, block);
    lua_setfield(L, -2, "parameter");
    return 1;
}

// Only string-to-string pairs count; unknown keys are ignored, and "onClickWait" sets the same
// handler as "onClickWaitIn".
int CLua::setEventHandler(lua_State* L) {
    if (!m_engine) return 0;
    CVantrel& e = *m_engine;
    lua_pushnil(L);
    while (lua_next(L, 2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
            const std::string key = toString(L, -2);
            const std::string value = toString(L, -1);
            if (key == "onEnterFrame")
                e.m_luaOnEnterFrame = value;
            else if (key == "onClickWait" || key == "onClickWaitIn")
                e.m_luaOnClickWaitIn = value;
            else if (key == "onClickWaitOut")
                e.m_luaOnClickWaitOut = value;
            else if (key == "onSave")
                e.m_luaSaveHandler = value;
            else if (key == "onLoad")
                e.m_luaLoadHandler = value;
        }
        lua_pop(L, 1);
    }
    return 0;
}

// The input queries read the key code through `toInt`; a value that is no number reads as 0.
int CLua::isPush(lua_State* L) {
    lua_pushboolean(L, CInput::instance().push(toInt(lua_tonumber(L, 2))));
    return 1;
}

int CLua::isDown(lua_State* L) {
    lua_pushboolean(L, CInput::instance().down(toInt(lua_tonumber(L, 2))));
    return 1;
}

int CLua::isDownEdge(lua_State* L) {
    lua_pushboolean(L, CInput::instance().decide(toInt(lua_tonumber(L, 2))));
    return 1;
}

int CLua::isUpEdge(lua_State* L) {
    lua_pushboolean(L, CInput::instance().released(toInt(lua_tonumber(L, 2))));
    return 1;
}

int CLua::isDecide(lua_State* L) {
    lua_pushboolean(L, CInput::instance().decide(toInt(lua_tonumber(L, 2))));
    return 1;
}

// Returns a table with the mouse position as `x` and `y`.
int CLua::getMousePoint(lua_State* L) {
    CInput& input = CInput::instance();
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, input.mouseX());
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, input.mouseY());
    lua_setfield(L, -2, "y");
    return 1;
}

}  // namespace vantrel
