// The frame update of the engine object and its status steps.
#include "debug/log.h"
#include "debug/log_errors.h"
#include "engine/http/vantrel_http.h"
#include "engine/vantrel.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/video_player.h"
#include "graphics/tween/tween_registry.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {

namespace {
const char* const kReloadMessage =
    "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります"
    "。";
const char* const kReloadCaption = "デバッグ";
const char* const kBlockBudgetMessage =
    "%s(%d): 1フレームで%llu個のブロックを実行しても待ちがありません。"
    "フレームを終え、次のフレームで続きを実行します。";
// What one error message costs of the frame's block budget: a failing block
// (a missing file tried under every name, an unknown tag looked up in the
// macro file) costs thousands of times a plain one, so a loop of them ends
// the frame after about a hundred errors instead of a hundred thousand.
constexpr uint64_t kErrorBlockCost = 1000;
const char* const kErrorBudgetMessage =
    "%s(%d): 1フレームで%llu個のブロックを実行し、%llu個のエラーが出ても待ちがありません。"
    "フレームを終え、次のフレームで続きを実行します。";

// Time comparison that survives the wrap of the 32-bit millisecond clock.
bool isBefore(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}
}  // namespace

void CVantrel::update(uint32_t time) {
    runFrame(time);
    predictImages();
}

void CVantrel::runFrame(uint32_t time) {
    // 1.
    m_frameTime = time;
    m_retiredWidgets.clear();
    runDeferredCalls();
    reapDesktopHandlers();
    // 2. The stage advances (video end, layer events).
    //    Both sound managers: refills and ends (finish handlers).
    processLayerEvents();
    updateSound();
    // 3. Debugger channel (debug mode 2) and debug server: the collected log
    //    text is sent and both are polled.
    pollDebugging();
    // 4. The first-click and first-rollover flags of layer events are
    //    cleared, and the sound volumes follow the variables.
    m_layerClickTaken = false;
    m_layerRolloverTaken = false;
    syncSoundVolumes();
    // 5.
    runLuaHook(m_luaOnEnterFrame, "onEnterFrame");
    // 6.
    if (m_caret.status == kExit || handleModeKeys()) return;
    // 7. A scenario that never waits (a loop whose counter never changes, a
    //    jump to itself) would hold the frame forever: after kBlockBudget
    //    blocks the frame ends and the next one goes on where this one
    //    stopped. The count of blocks and of error messages, not time,
    //    decides, so headless runs stay the same on every machine.
    const uint64_t blocksBefore = m_dispatched;
    const uint64_t errorsBefore = logErrorCount();
    for (;;) {
        const int before = m_caret.status;
        const Step step = statusStep();
        const uint64_t blocks = m_dispatched - blocksBefore;
        const uint64_t errors = logErrorCount() - errorsBefore;
        if (blocks + errors * kErrorBlockCost >= kBlockBudget && step != Step::kReturn) {
            if (!m_budgetSpent) {
                const std::string file = logText(m_caret.file);
                if (errors == 0)
                    log(1, kBlockBudgetMessage, file.c_str(), m_lastLine,
                        static_cast<unsigned long long>(kBlockBudget));
                else
                    log(1, kErrorBudgetMessage, file.c_str(), m_lastLine,
                        static_cast<unsigned long long>(blocks),
                        static_cast<unsigned long long>(errors));
            }
            m_budgetSpent = true;
            return;
        }
        if (step == Step::kRepeat) continue;
        m_budgetSpent = false;
        if (step == Step::kReturn) return;
        // While the debugger runs to a line, the scenario keeps going within
        // this frame. Only a step that ran a block can lead on; a wait that
        // did not end in this step would not end in the next one either.
        if (m_runToLine != 0 && before == kRunning && m_caret.status != kExit) continue;
        return;
    }
}

bool CVantrel::handleModeKeys() {
    if (m_autoMode) {
        const int role = m_autoModeStopsOnClick ? kRoleAutoModeOffByClick : kRoleAutoModeOff;
        if (roleActive(role)) {
            setAutoMode(false, false);
            return true;
        }
    }
    if (m_commandSkip && roleActive(kRoleCommandSkipOff)) {
        setCommandSkip(false, false);
        return true;
    }
    const bool held = m_keyConfig.held(kRoleControlSkip);
    if (!held)
        setControlSkip(false, false);
    else if (m_skipAllowed)
        setControlSkip(true, false);
    return false;
}

CVantrel::Step CVantrel::statusStep() {
    switch (m_caret.status) {
        case kRunning:
            return stepRunning();
        case kClickWait:
        case kStop:
        case kWait:
            return stepWaiting();
        case kTransition:
            return stepTransition();
        case kHidden:
            return stepHidden();
        case kBacklog:
            return stepBacklog();
        case kVideo:
            return stepVideo();
        case kHttp:
            return stepHttp();
        case kExit:
            return Step::kReturn;
        default:
            // 9 (dialog), 11 (restoring) and codes set by Lua.
            return Step::kEndFrame;
    }
}

CVantrel::Step CVantrel::stepRunning() {
    if (!m_caret.pending.empty()) {
        CScriptBlock block = std::move(m_caret.pending.front());
        m_caret.pending.pop_front();
        dispatch(std::move(block), false);
    } else {
        const ScriptBlockList* blocks = currentBlocks();
        if (!blocks || m_caret.index >= blocks->size()) {
            endOfFile();
        } else {
            const unsigned index = m_caret.index;
            if (m_cachedRead && m_cachedRead->insert(index).second && !m_unreadSkipAllowed)
                setCommandSkip(false, false);
            ++m_caret.index;
            m_lastLine = (*blocks)[index].line();
            // The block is copied before its handler runs, so a handler that
            // replaces the scenario cache does not pull it away.
            dispatch((*blocks)[index], false);
        }
    }
    if (m_caret.status == kExit) return Step::kReturn;
    return m_caret.status == kRunning ? Step::kRepeat : Step::kEndFrame;
}

void CVantrel::endOfFile() {
    if (returnFromCall()) setStatus(kExit);
}

CVantrel::Step CVantrel::stepWaiting() {
    const uint32_t t = m_frameTime;
    const int status = m_caret.status;
    // 1. Keys with a handler (not in a timed wait).
    if (status != kWait) {
        for (const auto& [key, record] : m_keyHandlers) {
            if (!keyPressed(key)) continue;
            // The record may replace the key table; fire a copy.
            CScriptBlock fired = record;
            if (fireHandlerRecord(fired)) return Step::kReturn;
        }
    }
    // 2. Right-click subroutine.
    if (stepRightClick()) return Step::kRepeat;
    // 3. Hide the message layers.
    if (!m_inRightClick && ((m_hideAllowed && roleActive(kRoleHide)) || m_requestHide)) {
        m_requestHide = false;
        setStatus(kHidden);
        m_rootLayer->SetHidden(true);
        for (const std::string& name : m_hideList) fadeOutLayer(name);
        applyDisplayTweens("hide");
        hideGlyph();
        return Step::kEndFrame;
    }
    // 4. Backlog.
    if (!m_inRightClick && ((m_backlogAllowed && roleActive(kRoleBacklog)) || m_requestBacklog)) {
        m_requestBacklog = false;
        if (openBacklogView()) return Step::kEndFrame;
        setStatus(kBacklog);
        m_rootLayer->SetHidden(true);
        for (const std::string& name : m_backlogList) fadeOutLayer(name);
        applyDisplayTweens("hide");
        hideGlyph();
        auto icon = m_backlogIcons.find(m_currentMessageLayer);
        if (icon != m_backlogIcons.end() && icon->second.present && !icon->second.layer.empty())
            fadeInLayer(icon->second.layer);
        return Step::kEndFrame;
    }
    // 5. Auto mode and command skip keys.
    if (roleActive(kRoleAutoModeOn)) {
        setAutoMode(true, false);
        return Step::kEndFrame;
    }
    if (roleActive(kRoleCommandSkipOn)) {
        setCommandSkip(true, false);
        return Step::kEndFrame;
    }
    // 6. Debug reload.
    if (CLogSink::instance().debugMode() != 0 && keyPressed(kDebugReloadKey)) {
        debugReload();
    }
    // 7. Click wait.
    if (status == kClickWait) {
        if (roleActive(kRoleAdvance) || isSkipping()) {
            if (messageLayerShowFinished()) {
                m_caret.waitEndTime = 0;
                hideGlyph();
                setStatus(kRunning);
                return Step::kRepeat;
            }
            // The click only completes the text.
            if (CLinkableTextRenderer* text = currentText()) text->finishShow();
            m_variables.setNumber("s.clickskip", 1);
        }
        if (messageLayerShowFinished()) {
            showGlyph();
            if (m_autoMode && m_caret.waitEndTime == 0)
                m_caret.waitEndTime =
                    t + static_cast<uint32_t>(m_variables.getNumber("s.automodewait"));
        }
    }
    // 8.
    if (status == kStop) m_runToLine = 0;
    // 9. The wait end time.
    if (m_caret.waitEndTime != 0 && isBefore(m_caret.waitEndTime, t)) {
        if (!(m_autoMode && autoModeChannelsPlaying())) {
            endWait();
            return Step::kRepeat;
        }
    }
    // 10. The first wait condition that is set.
    bool satisfied = false;
    if (m_caret.waitShow)
        satisfied = messageLayerShowFinished();
    else if (m_caret.waitHide)
        satisfied = messageLayerHideFinished();
    else if (m_caret.waitSound)
        satisfied = !soundPlaying(m_caret.waitSoundKey);
    else if (m_caret.waitVideo)
        satisfied = !videoPlaying(m_caret.waitVideoLayer);
    else if (m_caret.waitTween != 0)
        satisfied = tweenWaitOver();
    if (satisfied) {
        endWait();
        return Step::kRepeat;
    }
    return Step::kEndFrame;
}

// True when the status step is to be repeated (the subroutine was entered or
// left).
bool CVantrel::stepRightClick() {
    if (m_inRightClick) {
        if (!roleActive(kRoleLeaveRightClick) && !m_requestRightClick) return false;
        m_requestRightClick = false;
        while (m_rightClickNesting > 0 && !returnFromCall()) {
        }
        if (jump(m_rightClickFile, kRightClickLeaveLabel))
            log(1, "%s: [jump file=\"%s\" label=\"%s\"] 指定された場所は見つかりません。",
                logText(m_caret.file).c_str(), logText(m_rightClickFile).c_str(),
                kRightClickLeaveLabel);
        return true;
    }
    if (!(m_rightClickAllowed && roleActive(kRoleRightClick)) && !m_requestRightClick) return false;
    m_requestRightClick = false;
    std::string file = m_rightClickFile;
    // The loader may have added ".iet" to the configured name.
    if (!m_scenarios.load(file) && file == m_caret.file) return false;
    if (call(m_rightClickFile, "")) {
        log(1, "%s: [call file=\"%s\" label=\"\"] 指定された場所は見つかりません。",
            logText(m_caret.file).c_str(), logText(m_rightClickFile).c_str());
        return false;
    }
    m_inRightClick = true;
    m_rightClickNesting = 0;
    return true;
}

void CVantrel::endWait() {
    m_caret.clearWait();
    hideGlyph();
    setStatus(kRunning);
}

void CVantrel::leaveTransition() {
    if (m_transitionTween != 0) {
        // The tween's completion action ends the transition and restores the
        // status.
        const int handle = m_transitionTween;
        m_transitionTween = 0;
        FinishTween(handle);
    }
    // Without a tween (it ended, or none was started) the transition is
    // completed here.
    if (m_caret.status == kTransition) {
        endTransition();
        restoreStatus();
    }
}

CVantrel::Step CVantrel::stepTransition() {
    if (roleActive(kRoleAdvance) || isSkipping()) {
        leaveTransition();
        m_variables.setNumber("s.clickskip", 1);
        return Step::kRepeat;
    }
    return Step::kEndFrame;
}

void CVantrel::leaveHidden() {
    restoreStatus();
    m_rootLayer->SetHidden(false);
    for (const std::string& name : m_hideList) fadeInLayer(name);
    applyDisplayTweens("show");
}

CVantrel::Step CVantrel::stepHidden() {
    if (roleActive(kRoleShow)) leaveHidden();
    return Step::kEndFrame;
}

void CVantrel::leaveBacklog() {
    restoreStatus();
    m_rootLayer->SetHidden(false);
    for (const std::string& name : m_backlogList) fadeInLayer(name);
    applyDisplayTweens("show");
    auto icon = m_backlogIcons.find(m_currentMessageLayer);
    if (icon != m_backlogIcons.end() && icon->second.present && !icon->second.layer.empty())
        fadeOutLayer(icon->second.layer);
    m_backlog->leaveBacklog();
}

CVantrel::Step CVantrel::stepBacklog() {
    if (roleActive(kRoleCloseBacklog)) {
        leaveBacklog();
        return Step::kEndFrame;
    }
    if (roleActive(kRoleBacklogUp)) m_backlog->pageUp();
    // Paging down from the newest page returns to the game.
    if (roleActive(kRoleBacklogDown) && m_backlog->pageDown()) leaveBacklog();
    return Step::kEndFrame;
}

CVantrel::Step CVantrel::stepVideo() {
    // The stage's movie player tells whether the movie ended; with skip
    // mode 1 role 0 or skipping, with mode 2 role 1, stops it.
    const bool skip = (m_videoSkipMode == 1 && (roleActive(kRoleAdvance) || isSkipping())) ||
                      (m_videoSkipMode == 2 && roleActive(kRoleRightClick));
    if (!videoPlaying("")) {
        restoreStatus();
    } else if (skip) {
        if (IVideoPlayer* player = m_stage ? m_stage->GetVideoPlayer().get() : nullptr)
            player->Stop();
        restoreStatus();
        m_variables.setNumber("s.clickskip", 1);
    }
    return Step::kEndFrame;
}

CVantrel::Step CVantrel::stepHttp() {
    // HTTP: the request advances once per frame; the status is restored
    // once it has finished or was cancelled.
    if (!m_http || m_http->pollRequest()) restoreStatus();
    return Step::kEndFrame;
}

void CVantrel::debugReload() {
    reloadScenarios();
    showMessageBox(kReloadMessage, kReloadCaption);
}

void CVantrel::reloadScenarios() {
    m_scenarios.clear();
    m_cachedFile.clear();
    m_cachedBlocks.reset();
    m_cachedRead = nullptr;
    for (CCaret& saved : m_callStack)
        if (!saved.file.empty() && m_scenarios.load(saved.file))
            log(1, "%s: スクリプトを再読み込みできません。", logText(saved.file).c_str());
    if (!m_caret.file.empty() && m_scenarios.load(m_caret.file))
        log(1, "%s: スクリプトを再読み込みできません。", logText(m_caret.file).c_str());
}

}  // namespace vantrel
