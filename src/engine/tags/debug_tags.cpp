// The debug tags: log settings, a line of the author's own in the log, and
// reading the scenarios in use again.
#include "debug/log.h"
#include "engine/vantrel.h"

namespace vantrel {

void CVantrel::tagDebug(CScriptBlock& block, bool) {
    CLogSink& sink = CLogSink::instance();
    if (block.has("mode")) sink.setDebugMode(block.getInt("mode"));
    if (block.has("level")) sink.setDebugLevel(block.getInt("level"));
    if (sink.debugMode() == 2) openDebugger();
}

void CVantrel::tagDebugPrint(CScriptBlock& block, bool) {
    log(block.getInt("level"), "%s(%d): %s %s", logText(m_caret.file).c_str(), block.line(),
        logText(block.name()).c_str(), logText(block.get("data")).c_str());
}

void CVantrel::tagDebugReload(CScriptBlock&, bool) {
    debugReload();
}

}  // namespace vantrel
