// The engine's side of the Lua bridge: the interpreter's creation, the
// `lua` blocks run at load, the `calllua` tag, the hooks and the tag filter.
#include "debug/log.h"
#include "engine/lua/clua.h"
#include "engine/vantrel.h"

namespace vantrel {

void CVantrel::startLua() {
    m_lua = std::make_unique<CLua>(*this);
    // The script of every `lua` block runs once, when its file is read.
    m_scenarios.setLuaRunner([this](const std::string& script, std::string& error) {
        if (!m_lua->doString(script)) return false;
        error = luaError();
        return true;
    });
}

std::string CVantrel::luaError() const {
    const std::string& error = m_lua->lastError();
    return m_lua->lastErrorFromLua() ? logText(error) : error;
}

void CVantrel::tagCallLua(CScriptBlock& block, bool) {
    if (!m_lua) return;
    // Every parameter, `function` included, goes to the function.
    if (m_lua->callFunction(std::string(block.get("function")), block))
        log(1, "%s(%d): [Lua] %s", logText(m_caret.file).c_str(), block.line(), luaError().c_str());
}

bool CVantrel::luaTagFilter(CScriptBlock& block) {
    if (!m_lua || !m_lua->hasTagFilter()) return false;
    bool skip = false;
    if (m_lua->filterTag(block, skip)) {
        log(1, "[Lua] TagFilter %s: %s", logText(block.name()).c_str(), luaError().c_str());
        return false;
    }
    return skip;
}

void CVantrel::callLuaHandler(std::string& handler, const char* label,
                              const CScriptBlock& parameters) {
    // No Lua any more while the engine is being destroyed.
    if (handler.empty() || !m_lua) return;
    // The handler may replace itself while it runs: a failure clears only
    // the name that failed.
    const std::string name = handler;
    if (!m_lua->callFunction(name, parameters)) return;
    log(1, "[Lua] %s %s: %s", label, logText(name).c_str(), luaError().c_str());
    if (handler == name) handler.clear();
}

void CVantrel::runLuaHook(std::string& function, const char* what) {
    callLuaHandler(function, what, CScriptBlock());
}

void CVantrel::runLuaFileHook(std::string& handler, const char* label, const std::string& file) {
    callLuaHandler(handler, label, CScriptBlock("", "file", file, 0));
}

}  // namespace vantrel
