// Save and load tags: save slots written and loaded by the scenario, and the
// auto-save mode.
#include "debug/log.h"
#include "engine/vantrel.h"

namespace vantrel {

namespace {
const char* const kNoFile = "%s(%d): [%s] file が指定されていません。";
const char* const kLoadFailed = "%s(%d): [%s] セーブデータを読み込めません。";
}  // namespace

void CVantrel::tagSave(CScriptBlock& block, bool) {
    if (!block.has("file") || block.get("file").empty()) {
        log(1, kNoFile, logText(m_caret.file).c_str(), block.line(),
            logText(block.flatText()).c_str());
        return;
    }
    saveState(std::string(block.get("file")), true);
    writeSystemData(true);
}

void CVantrel::tagLoad(CScriptBlock& block, bool) {
    const std::string file(block.get("file"));
    const std::string scenario = m_caret.file;
    if (file.empty()) {
        log(1, kNoFile, logText(scenario).c_str(), block.line(), logText(block.flatText()).c_str());
        return;
    }
    if (loadFile(file)) {
        log(1, kLoadFailed, logText(scenario).c_str(), block.line(),
            logText(block.flatText()).c_str());
        return;
    }
    // The restored screen is staged: a transition shows it, or it is shown
    // at once.
    if (block.has("type"))
        tagTrans(block, false);
    else
        endTransition();
}

void CVantrel::tagAutoSave(CScriptBlock& block, bool) {
    const std::string_view allow = block.get("allow");
    if (allow == "0") m_autoSaveMode = 0;
    if (allow == "1") m_autoSaveMode = 1;
    if (allow == "2") m_autoSaveMode = 2;
}

}  // namespace vantrel
