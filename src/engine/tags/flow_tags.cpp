// Control-flow tags: jumps, calls, returns, conditionals, loops, macros and
// the dynamic `tag` tag.
#include <algorithm>

#include "debug/log.h"
#include "engine/vantrel.h"
#include "script/explode.h"

namespace vantrel {

namespace {
const char* const kPlaceNotFound =
    "%s(%d): [%s file=\"%s\" label=\"%s\"] 指定された場所は見つかりません。";
const char* const kBadParameter = "パラメータが不正です。";
}  // namespace

void CVantrel::tagJump(CScriptBlock& block, bool) {
    const std::string file(block.get("file"));
    const std::string label(block.get("label"));
    const std::string current = m_caret.file;
    if (jump(file, label))
        log(1, kPlaceNotFound, logText(current).c_str(), block.line(),
            logText(block.name()).c_str(), logText(file).c_str(), logText(label).c_str());
}

void CVantrel::tagCall(CScriptBlock& block, bool) {
    const std::string file(block.get("file"));
    const std::string label(block.get("label"));
    if (callStackFull(block)) return;
    if (call(file, label))
        log(1, kPlaceNotFound, logText(m_caret.file).c_str(), block.line(),
            logText(block.name()).c_str(), logText(file).c_str(), logText(label).c_str());
}

void CVantrel::tagReturn(CScriptBlock&, bool) {
    if (returnFromCall()) setStatus(kExit);
}

void CVantrel::tagExit(CScriptBlock&, bool) {
    setStatus(kExit);
}

void CVantrel::tagIf(CScriptBlock& block, bool replay) {
    if (block.getInt("estimate") != 0) return;
    if (m_walkingIfChain) {
        // An `elseif` dispatched by the walk below: the walk goes on.
        m_ifBranchFalse = true;
        return;
    }
    // Each `elseif` is dispatched like any tag (its `$` values, the trace),
    // but from this loop, so that a chain of any length uses no stack.
    m_walkingIfChain = true;
    CScriptBlock branch;
    while (nextIfBranch(branch)) {
        m_ifBranchFalse = false;
        dispatch(std::move(branch), replay);
        if (!m_ifBranchFalse) break;
    }
    m_walkingIfChain = false;
}

bool CVantrel::nextIfBranch(CScriptBlock& branch) {
    const ScriptBlockList* blocks = currentBlocks();
    if (!blocks) return false;
    int depth = 0;
    for (size_t i = m_caret.index; i < blocks->size(); ++i) {
        const std::string_view name = (*blocks)[i].name();
        if (name == "if") {
            ++depth;
        } else if (name == "/if") {
            if (depth == 0) {
                m_caret.index = static_cast<unsigned>(i + 1);
                return false;
            }
            --depth;
        } else if (depth == 0 && name == "else") {
            m_caret.index = static_cast<unsigned>(i + 1);
            return false;
        } else if (depth == 0 && name == "elseif") {
            m_caret.index = static_cast<unsigned>(i + 1);
            branch = (*blocks)[i];
            branch.setName("if");
            return true;
        }
    }
    m_caret.index = static_cast<unsigned>(blocks->size());
    return false;
}

// Moves the position past the block `close` that matches, counting nested
// `open`/`close` pairs from the position on; the end of the file when none does.
void CVantrel::skipPastMatching(std::string_view open, std::string_view close) {
    const ScriptBlockList* blocks = currentBlocks();
    if (!blocks) return;
    int depth = 0;
    for (size_t i = m_caret.index; i < blocks->size(); ++i) {
        const std::string_view name = (*blocks)[i].name();
        if (name == open) {
            ++depth;
        } else if (name == close) {
            if (depth == 0) {
                m_caret.index = static_cast<unsigned>(i + 1);
                return;
            }
            --depth;
        }
    }
    m_caret.index = static_cast<unsigned>(blocks->size());
}

// `else` and `elseif` reached after a branch ran: on past the matching `/if`.
void CVantrel::tagElse(CScriptBlock&, bool) {
    skipPastMatching("if", "/if");
}

void CVantrel::tagEndIf(CScriptBlock&, bool) {}

void CVantrel::tagLoop(CScriptBlock& block, bool) {
    if (block.getInt("estimate") == 0) skipPastMatching("loop", "/loop");
}

// Back to the matching `loop`, which then tests its condition again.
void CVantrel::tagEndLoop(CScriptBlock&, bool) {
    const ScriptBlockList* blocks = currentBlocks();
    if (!blocks) return;
    int depth = 0;
    // The index already points past this `/loop`.
    for (size_t i = m_caret.index >= 2 ? m_caret.index - 1 : 0; i-- > 0;) {
        const std::string_view name = (*blocks)[i].name();
        if (name == "/loop") {
            ++depth;
        } else if (name == "loop") {
            if (depth == 0) {
                m_caret.index = static_cast<unsigned>(i);
                return;
            }
            --depth;
        }
    }
    // Before the start of the file: treated as its end.
    m_caret.index = static_cast<unsigned>(blocks->size());
}

void CVantrel::tagMacroAdd(CScriptBlock& block, bool) {
    const std::string file(block.get("file"));
    if (std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end())
        m_macroFiles.push_back(file);
}

void CVantrel::tagMacroDel(CScriptBlock& block, bool) {
    auto it = std::find(m_macroFiles.begin(), m_macroFiles.end(), block.get("file"));
    if (it != m_macroFiles.end()) m_macroFiles.erase(it);
}

// The block's flat text back into a block: name, then key and value pairs.
void CVantrel::tagTag(CScriptBlock& block, bool replay) {
    const std::vector<std::string> items = explode(block.get("data"), ",", "\\");
    if (items.empty() || items.size() % 2 == 0) {
        scenarioError(block, kBadParameter);
        return;
    }
    CScriptBlock made(items[0], 0);
    for (size_t i = 1; i + 1 < items.size(); i += 2) made.set(items[i], items[i + 1]);
    dispatch(std::move(made), replay);
}

}  // namespace vantrel
