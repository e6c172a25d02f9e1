// Dispatching blocks through the tag table, macro calls, and the script
// position: jump, call and return.
#include <vector>

#include "debug/log.h"
#include "engine/vantrel.h"

namespace vantrel {

namespace {
const char* const kUnknownTag = "%s(%d): [%s] 未知のタグ、または未定義のマクロです。";
const char* const kCallTooDeep = "%s(%d): [%s] 呼び出しが %zu 段を越えるため、呼び出しません。";

struct Evaluated {
    std::string key;
    std::string value;
};
}  // namespace

// Called with replay true when restoreSlot re-runs recorded blocks: that turns off the trace,
// leaves the run-to-line target alone and skips the Lua tag filter, and the handler is also told
// it is a replay. A block with an empty name is dropped before it is counted in m_dispatched.
void CVantrel::dispatch(CScriptBlock block, bool replay) {
    if (block.name().empty()) return;
    ++m_dispatched;

    const CLogSink& sink = CLogSink::instance();
    const bool trace = !replay && sink.debugMode() != 0;
    // The trace line is built only when it would be written.
    const bool traceLine = trace && sink.debugLevel() >= 3;

    // Every `$` value is evaluated exactly once; the trace shows the results
    // that the handler receives.
    bool evaluate = false;
    // This first pass only decides whether the second pass is needed. With no `$` value and no
    // level-3 trace, the vector and the parameter text are never built.
    for (const CScriptBlock::Param param : block) {
        if (!param.value.empty() && param.value[0] == '$') {
            evaluate = true;
            break;
        }
    }
    if (evaluate || traceLine) {
        std::vector<Evaluated> results;
        std::string parameters;
        for (const CScriptBlock::Param param : block) {
            const bool dollar = !param.value.empty() && param.value[0] == '$';
            // For example, pass="$f.x" is expanded through expandParameter. The result goes into
            // the block only after the loop, so the block is never changed while it is being
            // iterated.
            if (dollar)
                results.push_back(
                    {std::string(param.key), m_variables.expandParameter(param.value)});
            if (traceLine) {
                // The save-data service's password never reaches the log.
                const bool secret = param.key == "pass" && block.name() == "unison";
                parameters += ' ';
                parameters += param.key;
                parameters += "=\"";
                // With f.x holding 5, a parameter adds ` x="$f.x"(5)` to the trace. For the
                // password, both the raw text and the evaluated value are left out.
                parameters += secret ? std::string_view("***") : param.value;
                parameters += '"';
                if (dollar && !secret) {
                    parameters += '(';
                    parameters += results.back().value;
                    parameters += ')';
                }
            }
        }
        for (const Evaluated& result : results) block.set(result.key, result.value);
        if (traceLine) {
            // A block line below 1, such as -1 from Lua, is traced without the file and line.
            if (block.line() >= 1)
                log(3, "%s(%d): %s%s", logText(m_caret.file).c_str(), block.line(),
                    logText(block.name()).c_str(), logText(parameters).c_str());
            else
                log(3, "%s%s", logText(block.name()).c_str(), logText(parameters).c_str());
        }
    }
    // The run-to-line target is cleared once a block at or past that line is dispatched in debug
    // mode. Replays never clear it.
    if (trace && m_runToLine != 0 && block.line() >= m_runToLine) m_runToLine = 0;

    // Blocks made by Lua (line -1) have been through the filter already.
    if (!replay && block.line() != -1 && luaTagFilter(block)) return;

    // The tag table wins. Any name with no handler is tried as a macro label.
    if (const CTagTable::Handler* handler = m_tags.find(block.name())) {
        (*handler)(block, replay);
    } else {
        callMacro(block);
    }
}

// Returns true, after logging at level 1, once the stack already holds kMaxCallDepth callers. This
// is the same limit call() checks, but call() fails without saying why.
bool CVantrel::callStackFull(const CScriptBlock& block) {
    if (m_callStack.size() < kMaxCallDepth) return false;
    log(1, kCallTooDeep, logText(m_caret.file).c_str(), block.line(), logText(block.name()).c_str(),
        kMaxCallDepth);
    return true;
}

// Each macro file is tried in list order. call returns true on any failure (depth, unloadable
// file, label not found), which moves on to the next file. For example, with files {A, B} and the
// label only in B, call(A) fails and call(B) jumps. With an empty list or no file holding the
// label, the unknown-tag message is logged.
void CVantrel::callMacro(CScriptBlock& block) {
    const std::string label(block.name());
    if (callStackFull(block)) return;
    for (size_t i = 0; i < m_macroFiles.size(); ++i) {
        // Copied: the list is a member and the call must not see it change.
        const std::string file = m_macroFiles[i];
        if (call(file, label)) continue;
        // The parameters become the macro's local variables.
        CVantrelVariables* frame = m_variables.topLocalFrame();
        // This is the frame that the successful call() just pushed, so the parameters are visible
        // only until returnFromCall pops it.
        for (const CScriptBlock::Param param : block) frame->setString(param.key, param.value);
        return;
    }
    log(1, kUnknownTag, logText(m_caret.file).c_str(), block.line(), logText(label).c_str());
}

// Returns the cached list while the caret stays in the same file. Otherwise it fetches the list,
// loading the file on a miss, and caches it together with that file's entry in m_readBlocks.
// Returns nullptr when there is no current file or it cannot be loaded.
const ScriptBlockList* CVantrel::currentBlocks() {
    if (m_caret.file.empty()) return nullptr;
    if (m_cachedBlocks && m_cachedFile == m_caret.file) return m_cachedBlocks.get();
    auto blocks = m_scenarios.blocks(m_caret.file);
    if (!blocks) {
        // A position restored from elsewhere may name a file not read yet.
        std::string name = m_caret.file;
        // load returns false on success. The blocks are fetched again only if load left the name
        // equal to the caret's file.
        if (!m_scenarios.load(name) && name == m_caret.file) blocks = m_scenarios.blocks(name);
    }
    if (!blocks) return nullptr;
    m_cachedFile = m_caret.file;
    m_cachedBlocks = std::move(blocks);
    m_cachedRead = &m_readBlocks[m_cachedFile];
    return m_cachedBlocks.get();
}

// Returns true on failure and leaves the caret untouched. An empty file means the current one, and
// an empty label means block 0. The caret is replaced by a fresh CCaret, so any other position
// fields return to their defaults.
bool CVantrel::jump(const std::string& file, const std::string& label) {
    std::string name = file.empty() ? m_caret.file : file;
    if (name.empty() || m_scenarios.load(name)) return true;
    unsigned index = 0;
    if (!label.empty()) {
        const int found = m_scenarios.labelIndex(name, label);
        if (found < 0) return true;
        index = static_cast<unsigned>(found);
    }
    CCaret position;
    position.file = std::move(name);
    position.index = index;
    m_caret = std::move(position);
    hideGlyph();
    return false;
}

bool CVantrel::call(const std::string& file, const std::string& label) {
    if (m_callStack.size() >= kMaxCallDepth) return true;
    // The caller's position is pushed before the jump so returnFromCall resumes there. On a failed
    // jump it is popped again, leaving the stack as it was.
    m_callStack.push_back(m_caret);
    if (jump(file, label)) {
        m_callStack.pop_back();
        return true;
    }
    // Counts calls made from inside the right-click routine, so returnFromCall can tell their
    // returns from the routine's own.
    if (m_inRightClick) ++m_rightClickNesting;
    m_variables.pushLocalFrame();
    return false;
}

// Returns true with an empty stack. For example, in right-click mode with nesting 1, the first
// return lowers the nesting to 0. The second return leaves right-click mode and writes system data
// without forcing.
bool CVantrel::returnFromCall() {
    if (m_callStack.empty()) return true;
    m_caret = std::move(m_callStack.back());
    m_callStack.pop_back();
    if (m_inRightClick) {
        if (m_rightClickNesting > 0) {
            --m_rightClickNesting;
        } else {
            m_inRightClick = false;
            writeSystemData(false);
        }
    }
    // Pops the frame that call() pushed, so callers see their own locals again.
    m_variables.popLocalFrame();
    return false;
}

}  // namespace vantrel
