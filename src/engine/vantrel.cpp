/*
 * Builds the engine core and drives its run-time state. The constructor makes the stage (only with
 * a window), the layer tree, sound, backlog, HTTP, Lua and the tag table; initialise must then run
 * before the boot scenario, resetting everything and loading the stored global and system data.
 * m_caret holds the running position and status. setStatus keeps one previous status for
 * restoreStatus, writes system data at click waits and stops, and fires the matching event records
 * and Lua hooks. Handler records either jump/call or run a handler on a fresh caret pushed over
 * the old one. Records and calls that cannot run yet are queued.
 */
#include "engine/vantrel.h"

#include <cstdio>
#include <ctime>

#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "base/text_encoding.h"
#include "debug/log.h"
#include "debugserver/process_communication.h"
#include "debugserver/server_socket.h"
#include "engine/http/vantrel_http.h"
#include "engine/lua/clua.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/video_player.h"
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_queue.h"
#include "graphics/tween/tween_registry.h"
#include "input/input.h"
#include "platform/game_window.h"
#include "save/save_file.h"
#include "sound/sdl/audio_device.h"
#include "sound/sound_loaders.h"
#include "sound/sound_manager.h"
#include "text/layout/linkable_text_renderer.h"
#include "widget/dialog.h"
#include "widget/ime.h"
#include "widget/text_field.h"

namespace vantrel {

// Resets every wait condition but not the status, so the next wait begins with no leftover time,
// sound, video or tween to wait for.
void CVantrel::CCaret::clearWait() {
    waitEndTime = 0;
    waitShow = false;
    waitHide = false;
    waitSound = false;
    waitSoundKey = 0;
    waitVideo = false;
    waitVideoLayer.clear();
    waitTween = 0;
    waitTweenLeft = 0;
}

// m_self holds a pointer to this engine. Callbacks keep only a weak_ptr to it, so they see the
// engine as gone once m_self is destroyed with it. The random generator is seeded with the current
// time.
CVantrel::CVantrel(CGameWindow* window)
    : m_window(window),
      m_clock(&CTimerResolution::instance()),
      m_random(static_cast<uint32_t>(std::time(nullptr))),
      m_glyphHolder(std::make_shared<CVantrelLayer>()),
      m_self(std::make_shared<CVantrel*>(this)) {
    // The stage chooses the drawing back end for the window (a headless
    // window draws in memory at its size).
    if (window) {
        m_stage =
            std::make_unique<CStage>(window->nativeWindow(), window->width(), window->height());
        // Every layout hands the client-to-game mapping to the input object.
        m_stage->SetInputMappingListener([](float scale, float offsetX, float offsetY) {
            CInput::instance().setMapping(scale, offsetX, offsetY);
        });
        // A clicked link runs its handler record as soon as the status takes it.
        m_stage->GetMessageLayerRegistry().setLinkAction(
            [this](const CScriptBlock& record) { fireHandlerRecordWhenPossible(record); });
    }
    resetLayerTree();
    attachLayerInput();
    // The sound back end (a silent output until the window chooses one).
    resetSound();
    // The backlog is made after the layer tree, which is reset just above.
    m_backlog = makeBacklog();
    m_http = std::make_unique<CVantrelHttp>(*this);
    // The dialog is made by each `dialog` tag (widget_tags.cpp).
    startLua();
    // The key configuration is a member with its defaults.
    // String literals of expressions are written between apostrophes.
    m_variables.addQuoteCharacter('\'');
    registerTags();
    // Log lines are indented by the depth of the call stack.
    CLogSink::instance().setDepthProvider([this] { return static_cast<int>(m_callStack.size()); });
}

// Order of teardown: debugger, then Lua, then the log depth hook and layer input.
CVantrel::~CVantrel() {
    // The debugger hears of the end last, after the final log text.
    closeDebugger(true);
    // Lua first: nothing it still runs while closing reaches the engine.
    m_lua.reset();
    // The depth provider captures this, so it must be removed before the engine goes.
    CLogSink::instance().setDepthProvider(nullptr);
    detachLayerInput();
}

// Wraps the member pointer in a lambda bound to this engine; every handler receives the block and
// the replay flag.
void CVantrel::addTag(const char* name, TagMethod method) {
    m_tags.add(
        name, [this, method](CScriptBlock& block, bool replay) { (this->*method)(block, replay); });
}

// The tag table in registration order; the number is each name's place in
// the table of the complete engine. Tags of the other subsystems join this
// list as they are added.
void CVantrel::registerTags() {
    // Several names share one method (for example all setonX tags use tagSetOn, and splay and
    // sfadein both use tagSPlay).
    addTag("tag", &CVantrel::tagTag);                    // 1
    addTag("stop", &CVantrel::tagStop);                  // 2
    addTag("jump", &CVantrel::tagJump);                  // 3
    addTag("call", &CVantrel::tagCall);                  // 4
    addTag("return", &CVantrel::tagReturn);              // 5
    addTag("exit", &CVantrel::tagExit);                  // 6
    addTag("lua", &CVantrel::tagLua);                    // 7
    addTag("calllua", &CVantrel::tagCallLua);            // 8
    addTag("callnative", &CVantrel::tagCallNative);      // 9
    addTag("debug", &CVantrel::tagDebug);                // 10
    addTag("debugprint", &CVantrel::tagDebugPrint);      // 11
    addTag("debugreload", &CVantrel::tagDebugReload);    // 12
    addTag("dialog", &CVantrel::tagDialog);              // 13
    addTag("caption", &CVantrel::tagCaption);            // 14
    addTag("statusbar", &CVantrel::tagIgnored);          // 15
    addTag("direction", &CVantrel::tagIgnored);          // 16
    addTag("openbrowser", &CVantrel::tagOpenBrowser);    // 17
    addTag("keyconfig", &CVantrel::tagKeyConfig);        // 18
    addTag("mouse", &CVantrel::tagMouse);                // 19
    addTag("autosave", &CVantrel::tagAutoSave);          // 20
    addTag("rclick", &CVantrel::tagRClick);              // 21
    addTag("save", &CVantrel::tagSave);                  // 22
    addTag("load", &CVantrel::tagLoad);                  // 23
    // Number 24 (unison) is registered near the end, so the numbers are not in registration order
    // from here.
    addTag("reset", &CVantrel::tagReset);                // 25
    addTag("slider", &CVantrel::tagSlider);              // 26
    addTag("uidel", &CVantrel::tagUiDel);                // 27
    addTag("@", &CVantrel::tagClickWait);                // 28
    addTag("wait", &CVantrel::tagWait);                  // 29
    addTag("print", &CVantrel::tagPrint);                // 30
    addTag("rt", &CVantrel::tagRt);                      // 31
    addTag("rp", &CVantrel::tagRp);                      // 32
    addTag("scein", &CVantrel::tagSceIn);                // 33
    addTag("sceout", &CVantrel::tagSceOut);              // 34
    addTag("fontdefault", &CVantrel::tagFontDefault);    // 35
    addTag("fontinit", &CVantrel::tagFontInit);          // 36
    addTag("font", &CVantrel::tagFont);                  // 37
    addTag("/font", &CVantrel::tagEndFont);              // 38
    addTag("scetween", &CVantrel::tagSceTween);          // 39
    addTag("prohibit", &CVantrel::tagProhibit);          // 40
    addTag("indent", &CVantrel::tagIndent);              // 41
    addTag("ruby", &CVantrel::tagRuby);                  // 42
    addTag("/ruby", &CVantrel::tagEndRuby);              // 43
    addTag("link", &CVantrel::tagLink);                  // 44
    addTag("/link", &CVantrel::tagEndLink);              // 45
    addTag("linkreset", &CVantrel::tagLinkEnable);       // 46
    addTag("linkenable", &CVantrel::tagLinkEnable);      // 47
    addTag("linkdisable", &CVantrel::tagLinkDisable);    // 48
    addTag("chgmsg", &CVantrel::tagChgMsg);              // 49
    addTag("/chgmsg", &CVantrel::tagEndChgMsg);          // 50
    addTag("writebacklog", &CVantrel::tagWriteBacklog);  // 51
    addTag("glyph", &CVantrel::tagGlyph);                // 52
    addTag("ime", &CVantrel::tagIme);                    // 53
    addTag("automode", &CVantrel::tagAutoMode);          // 54
    addTag("skip", &CVantrel::tagSkip);                  // 55
    addTag("hide", &CVantrel::tagHide);                  // 56
    addTag("backlog", &CVantrel::tagBacklog);            // 57
    addTag("exec", &CVantrel::tagExec);                  // 58
    addTag("lyc", &CVantrel::tagLyc);                    // 59
    addTag("lydel", &CVantrel::tagLyDel);                // 60
    addTag("lyprop", &CVantrel::tagLyProp);              // 61
    addTag("lyevent", &CVantrel::tagLyEvent);            // 62
    addTag("lydrag", &CVantrel::tagLyDrag);              // 63
    addTag("lyedit", &CVantrel::tagLyEdit);              // 64
    addTag("lytween", &CVantrel::tagLyTween);            // 65
    addTag("lytweendel", &CVantrel::tagLyTweenDel);      // 66
    addTag("tweenset", &CVantrel::tagTweenSet);          // 67
    addTag("/tweenset", &CVantrel::tagTweenSetEnd);      // 68
    addTag("anime", &CVantrel::tagAnime);                // 69
    addTag("animedel", &CVantrel::tagLyDel);             // 70
    addTag("setonclick", &CVantrel::tagSetOn);           // 71
    addTag("delonclick", &CVantrel::tagDelOn);           // 72
    addTag("setonrollover", &CVantrel::tagSetOn);        // 73
    addTag("delonrollover", &CVantrel::tagDelOn);        // 74
    addTag("setonrollout", &CVantrel::tagSetOn);         // 75
    addTag("delonrollout", &CVantrel::tagDelOn);         // 76
    addTag("setondragin", &CVantrel::tagSetOn);          // 77
    addTag("delondragin", &CVantrel::tagDelOn);          // 78
    addTag("setondrag", &CVantrel::tagSetOn);            // 79
    addTag("delondrag", &CVantrel::tagDelOn);            // 80
    addTag("setondragout", &CVantrel::tagSetOn);         // 81
    addTag("delondragout", &CVantrel::tagDelOn);         // 82
    addTag("setonpush", &CVantrel::tagSetOn);            // 83
    addTag("delonpush", &CVantrel::tagDelOn);            // 84
    addTag("setonautomodein", &CVantrel::tagSetOn);      // 85
    addTag("delonautomodein", &CVantrel::tagDelOn);      // 86
    addTag("setonautomodeout", &CVantrel::tagSetOn);     // 87
    addTag("delonautomodeout", &CVantrel::tagDelOn);     // 88
    addTag("setoncommandskipin", &CVantrel::tagSetOn);   // 89
    addTag("deloncommandskipin", &CVantrel::tagDelOn);   // 90
    addTag("setoncommandskipout", &CVantrel::tagSetOn);  // 91
    addTag("deloncommandskipout", &CVantrel::tagDelOn);  // 92
    addTag("setoncontrolskipin", &CVantrel::tagSetOn);   // 93
    addTag("deloncontrolskipin", &CVantrel::tagDelOn);   // 94
    addTag("setoncontrolskipout", &CVantrel::tagSetOn);  // 95
    addTag("deloncontrolskipout", &CVantrel::tagDelOn);  // 96
    addTag("setonhidein", &CVantrel::tagSetOn);          // 97
    addTag("delonhidein", &CVantrel::tagDelOn);          // 98
    addTag("setonhideout", &CVantrel::tagSetOn);         // 99
    addTag("delonhideout", &CVantrel::tagDelOn);         // 100
    addTag("setonbacklogin", &CVantrel::tagSetOn);       // 101
    addTag("delonbacklogin", &CVantrel::tagDelOn);       // 102
    addTag("setonbacklogout", &CVantrel::tagSetOn);      // 103
    addTag("delonbacklogout", &CVantrel::tagDelOn);      // 104
    addTag("setondirchg", &CVantrel::tagSetOn);          // 105
    addTag("delondirchg", &CVantrel::tagDelOn);          // 106
    addTag("setonsoundfinish", &CVantrel::tagSetOn);     // 107
    addTag("delonsoundfinish", &CVantrel::tagDelOn);     // 108
    addTag("flip", &CVantrel::tagFlip);                  // 109
    addTag("trans", &CVantrel::tagTrans);                // 110
    addTag("takess", &CVantrel::tagTakess);              // 111
    addTag("savess", &CVantrel::tagSavess);              // 112
    addTag("splay", &CVantrel::tagSPlay);                // 113
    addTag("sfadein", &CVantrel::tagSPlay);              // 114
    addTag("sfadeout", &CVantrel::tagSFadeOut);          // 115
    addTag("sstop", &CVantrel::tagSFadeOut);             // 116
    addTag("sxfade", &CVantrel::tagSXFade);              // 117
    addTag("sfade", &CVantrel::tagSFade);                // 118
    addTag("seplay", &CVantrel::tagSePlay);              // 119
    addTag("sefadein", &CVantrel::tagSePlay);            // 120
    addTag("sefadeout", &CVantrel::tagSeFadeOut);        // 121
    addTag("sestop", &CVantrel::tagSeFadeOut);           // 122
    addTag("voice", &CVantrel::tagSePlay);               // 123
    addTag("/voice", &CVantrel::tagEndVoice);            // 124
    addTag("video", &CVantrel::tagVideo);                // 125
    addTag("vibrate", &CVantrel::tagIgnored);            // 126
    addTag("var", &CVantrel::tagVar);                    // 127
    addTag("if", &CVantrel::tagIf);                      // 128
    addTag("else", &CVantrel::tagElse);                  // 129
    addTag("elseif", &CVantrel::tagElse);                // 130
    addTag("/if", &CVantrel::tagEndIf);                  // 131
    addTag("loop", &CVantrel::tagLoop);                  // 132
    addTag("/loop", &CVantrel::tagEndLoop);              // 133
    addTag("file", &CVantrel::tagFile);                  // 134
    addTag("macroadd", &CVantrel::tagMacroAdd);          // 137
    addTag("unison", &CVantrel::tagUnison);              // 24
    addTag("httpget", &CVantrel::tagHttp);               // 135
    addTag("httppost", &CVantrel::tagHttp);              // 136
    addTag("macrodel", &CVantrel::tagMacroDel);          // 138
}

// Returns true on failure (the boot scenario does not load) and false on success. The steps run in
// order, and later steps rely on earlier ones: the charset is set before any text is converted,
// and the defaults are set before the stored files overwrite them.
bool CVantrel::initialise() {
    auto& dv = CDynamicVariables::instance();
    // 1. Boot scenario and character set.
    std::string boot = dv.getString("ini.Boot");
    // Set first: the variable store and every later log line use this charset.
    m_charset = scenarioCharsetCode(dv.getString("ini.Charset"));
    m_variables.setCharacterSet(m_charset);

    // 2.
    hideGlyph();
    allowAutoMode(false);
    // Skip starts allowed and auto mode starts disallowed; allowAutoMode(false) also turns auto
    // mode off.
    allowSkip(true);
    m_variables.eraseVariable("");
    m_deferredCalls.clear();
    // The macro file list shrinks to the single default file.
    m_macroFiles.assign(1, kDefaultMacroFile);

    // 3. The local scopes belong to the calls of the emptied call stack.
    m_callStack.clear();
    // Pops frames until popLocalFrame reports that none is left.
    while (m_variables.popLocalFrame()) {
    }
    m_deferredRecords.clear();
    if (m_http) m_http->release();
    // Ends text entry without resuming, closes the dialog, frees retired widgets and drops every
    // slider.
    removeWidgets();
    m_requestRightClick = m_requestHide = m_requestBacklog = false;
    m_rightClickAllowed = false;
    m_rightClickFile = kDefaultRightClickFile;
    m_inRightClick = false;
    m_rightClickNesting = 0;
    m_autoSaveMode = 0;
    m_runToLine = 0;

    // 4.
    CLogSink::instance().setDebugMode(dv.getInt("ini.DebugMode"));
    CLogSink::instance().setDebugLevel(dv.getInt("ini.DebugLevel"));

    // 5.
    m_autoModeStopsOnClick = true;
    m_autoModeStopsAtStop = true;
    m_autoModeChannels.clear();
    m_currentMessageLayer.clear();
    m_messageLayerHistory.clear();

    // 6. A default font state for "" and "backlog"; no display tweens.
    m_messages.reset();
    m_glyphs.clear();
    m_autoModeIcons.clear();
    m_backlogIcons.clear();
    m_hideAllowed = false;
    m_hideList.clear();
    m_backlogAllowed = false;
    m_writeBacklog = true;
    m_backlogIncludeFont = true;
    m_backlogName = kDefaultBacklogName;
    m_backlogList.clear();
    // The handle is cleared before FinishTween, so anything the finished tween triggers finds no
    // transition tween recorded.
    if (m_transitionTween != 0) {
        const int handle = m_transitionTween;
        m_transitionTween = 0;
        FinishTween(handle);
    }
    discardTweenGroup();
    m_keyHandlers.clear();
    // An empty record has an empty name, and fireHandlerRecord ignores those, so no event fires
    // until a tag sets one.
    for (auto& record : m_eventRecords) record = CScriptBlock();

    // 7. The sound fades stop, the music slot and the channel maps empty,
    // and new music and effect managers end every sound.
    resetSound();
    m_luaOnEnterFrame.clear();
    m_luaOnClickWaitIn.clear();
    m_luaOnClickWaitOut.clear();
    m_luaSaveHandler.clear();
    m_luaLoadHandler.clear();
    // The debug server and the debugger channel are dropped; debug mode 2
    // opens the channel again.
    m_debugServer.reset();
    closeDebugger(false);
    // The mode is read back from the log sink, which step 4 set from ini.DebugMode.
    if (CLogSink::instance().debugMode() == 2) openDebugger();

    // 8. A new root layer, and the message layers "backlog" and "" (current)
    // in the engine's character set.
    resetLayerTree();
    resetMessageLayers();

    // 9.
    m_variables.setSystemDefaults();
    // 10. The stored values replace those defaults.
    loadFile(save_file::kGlobalFile);
    // The global file loads before the system file; where both set a value, the system file's
    // value stays.
    loadFile(save_file::kSystemFile);
    // 11.
    m_variables.setSystemVariables(dv.getString("GameDataPath"), dv.getString("SaveDataPath"));
    // Current and previous direction match, so start-up itself reports no direction change.
    m_previousDirection = m_direction;
    syncSoundVolumes();
    m_saveData.clearReplayLists();
    // The first pages of the start-up message layers begin with their
    // default font states.
    for (const std::string& id : {std::string(kDefaultBacklogName), std::string()})
        m_saveData.setFontStates(id, m_messages.fontStack(id));
    // What is in the store now is what the files hold, or what this engine
    // sets at every start: nothing for the next click wait to write.
    m_variables.takeGlobalChanged();
    m_variables.takeSystemChanged();

    // 12.
    startDebugServer();

    // 13.
    m_cachedFile.clear();
    m_cachedBlocks.reset();
    m_cachedRead = nullptr;
    // load reports failure with true; the caret is then left as it was.
    if (m_scenarios.load(boot)) {
        log(1, "%s: 起動スクリプトが見つかりません。", logText(boot).c_str());
        return true;
    }
    // A fresh caret at the boot file; index and status take their defaults.
    m_caret = CCaret();
    m_caret.file = boot;
    return false;
}

// A run-to-line target counts as skipping, but only while skipping is allowed.
bool CVantrel::isSkipping() const {
    return m_skipAllowed && (m_commandSkip || m_controlSkip || m_runToLine != 0);
}

// Ignored entirely while kRestoring. Only one previous status is kept: Running, then Dialog, then
// Wait leaves previousStatus as Dialog. Click waits and stops write system data only when not
// skipping, and with autosave mode 2 they also save the autosave file. kExit writes system data
// with true.
void CVantrel::setStatus(int code) {
    if (m_caret.status == kRestoring) return;
    const int old = m_caret.status;
    m_caret.previousStatus = old;
    m_caret.status = code;

    if ((code == kClickWait || code == kStop) && !isSkipping()) {
        writeSystemData(false);
        if (m_autoSaveMode == 2) saveState(kAutoSaveFile, false);
    } else if (code == kExit) {
        writeSystemData(true);
    }
    if (code == kHidden) fireHandlerRecord(m_eventRecords[kEventHideIn]);
    if (code == kBacklog) fireHandlerRecord(m_eventRecords[kEventBacklogIn]);
    if (code == kClickWait) runLuaHook(m_luaOnClickWaitIn, "onClickWaitIn");
    // The click-wait-out hook runs only for a direct change from click wait to running.
    if (old == kClickWait && code == kRunning) runLuaHook(m_luaOnClickWaitOut, "onClickWaitOut");
}

// The deferred list is swapped out before firing, so any record queued while these run waits for
// the next restore. The queued records fire before the hide-out or backlog-out event.
void CVantrel::restoreStatus() {
    const int left = m_caret.status;
    m_caret.status = m_caret.previousStatus;
    std::deque<CScriptBlock> records;
    records.swap(m_deferredRecords);
    for (const CScriptBlock& record : records) fireHandlerRecord(record);
    if (left == kHidden) fireHandlerRecord(m_eventRecords[kEventHideOut]);
    if (left == kBacklog) fireHandlerRecord(m_eventRecords[kEventBacklogOut]);
}

// forced bypasses only the allow flag, and only when turning on; turning off always proceeds. A
// call that changes nothing returns early, so the in/out events fire only on real changes. The
// icon shown or hidden is the one of the current message layer.
void CVantrel::setAutoMode(bool on, bool forced) {
    if (on && !m_autoModeAllowed && !forced) return;
    if (on == m_autoMode) return;
    m_autoMode = on;
    auto icon = m_autoModeIcons.find(m_currentMessageLayer);
    const bool hasIcon =
        icon != m_autoModeIcons.end() && icon->second.present && !icon->second.layer.empty();
    if (on) {
        if (hasIcon) setLayerVisible(icon->second.layer, true);
        m_variables.setNumber("s.status.automode", 1);
        fireHandlerRecord(m_eventRecords[kEventAutoModeIn]);
    } else {
        if (hasIcon) setLayerVisible(icon->second.layer, false);
        m_variables.setNumber("s.status.automode", 0);
        // Zeroing the end time drops the timed end of a click wait.
        if (m_caret.status == kClickWait) m_caret.waitEndTime = 0;
        fireHandlerRecord(m_eventRecords[kEventAutoModeOut]);
    }
}

// Same pattern as setAutoMode: the allow flag gates turning on unless forced, a call that changes
// nothing returns early, and the status variable and event follow each real change.
void CVantrel::setCommandSkip(bool on, bool forced) {
    if (on && !m_skipAllowed && !forced) return;
    if (on == m_commandSkip) return;
    m_commandSkip = on;
    m_variables.setNumber("s.status.commandskip", on ? 1 : 0);
    fireHandlerRecord(m_eventRecords[on ? kEventCommandSkipIn : kEventCommandSkipOut]);
}

void CVantrel::setControlSkip(bool on, bool forced) {
    if (on && !m_skipAllowed && !forced) return;
    if (on == m_controlSkip) return;
    m_controlSkip = on;
    m_variables.setNumber("s.status.controlskip", on ? 1 : 0);
    fireHandlerRecord(m_eventRecords[on ? kEventControlSkipIn : kEventControlSkipOut]);
}

// Disallowing also turns auto mode off; allowing does not turn it on.
void CVantrel::allowAutoMode(bool allow) {
    m_autoModeAllowed = allow;
    if (!allow) setAutoMode(false, false);
}

// Disallowing turns off both kinds of skip, firing their out events if they were on.
void CVantrel::allowSkip(bool allow) {
    m_skipAllowed = allow;
    if (!allow) {
        setCommandSkip(false, false);
        setControlSkip(false, false);
    }
}

// Does nothing during input, while a glyph is already shown, or when the current message layer has
// no glyph settings. The layer name kept in m_shownGlyph is what hideGlyph uses to undo this.
void CVantrel::showGlyph() {
    if (m_caret.input || !m_shownGlyph.empty()) return;
    auto it = m_glyphs.find(m_currentMessageLayer);
    if (it == m_glyphs.end()) return;
    const CGlyphInfo& glyph = it->second;
    // A click wait before "rp" ends a page: the page-wait glyph is shown. The
    // next block to run is a queued one when there is one (an overflowing
    // text queues its page break).
    bool pageWait = false;
    if (!m_caret.pending.empty())
        pageWait = m_caret.pending.front().name() == "rp";
    else if (const ScriptBlockList* blocks = currentBlocks();
             blocks && m_caret.index < blocks->size())
        pageWait = (*blocks)[m_caret.index].name() == "rp";
    // Example: the next block is "rp", so pageGlyphSet and pageLayer are used; if that page glyph
    // is unset or has no layer, nothing is shown.
    const bool set = pageWait ? glyph.pageGlyphSet : glyph.glyphSet;
    const std::string& layer = pageWait ? glyph.pageLayer : glyph.layer;
    if (!set || layer.empty()) return;
    m_shownGlyph = layer;
    m_shownGlyphHoming = glyph.homing;
    if (!glyph.homing) {
        if (VantrelLayerPtr node = m_rootLayer->GetLayer(layer)) node->SetVisible(true);
        return;
    }
    // Homing: the glyph leaves the layer tree and follows the last character
    // of the current message layer, at its position from there.
    VantrelLayerPtr node;
    // FindLayer returns 0 when it finds the layer; anything else, or an empty node, leaves the
    // glyph hidden.
    if (m_rootLayer->FindLayer(layer, node) != 0 || !node) return;
    node->SetLeft(pageWait ? glyph.pageX : glyph.x);
    node->SetTop(pageWait ? glyph.pageY : glyph.y);
    node->SetVisible(true);
    // The node joins the holder before its root entry is cleared; the local pointer keeps it alive
    // in between.
    m_glyphHolder->Set(kGlyphHolderSlot, node);
    m_glyphHolder->Commit();
    if (CLinkableTextRenderer* text = currentText()) text->setCaret(m_glyphHolder);
    m_rootLayer->Set(layer, nullptr);
    m_rootLayer->Commit();
}

// Clears the input flag even when no glyph is shown. A homing glyph goes back into the root layer
// under its old name, and the text renderer's caret is cleared.
void CVantrel::hideGlyph() {
    m_caret.input = false;
    if (m_shownGlyph.empty()) return;
    if (!m_shownGlyphHoming) {
        if (VantrelLayerPtr node = m_rootLayer->GetLayer(m_shownGlyph)) node->SetVisible(false);
    } else if (VantrelLayerPtr node = m_glyphHolder->GetLayer(kGlyphHolderSlot)) {
        node->SetVisible(false);
        m_glyphHolder->Set(kGlyphHolderSlot, nullptr);
        m_glyphHolder->Commit();
        if (CLinkableTextRenderer* text = currentText()) text->setCaret(nullptr);
        m_rootLayer->Set(m_shownGlyph, node);
    }
    m_shownGlyph.clear();
    m_shownGlyphHoming = false;
}

// Returns false for an empty record or a failed jump/call, otherwise true. A call is used only
// when "call" is present and not "0". The handler block is queued on whichever caret is current,
// so a record with both a file/label and a handler runs the handler at the jump target.
bool CVantrel::fireHandlerRecord(const CScriptBlock& record) {
    if (record.name().empty()) return false;
    if (record.has("file") || record.has("label")) {
        const std::string file(record.get("file"));
        const std::string label(record.get("label"));
        const bool asCall = record.has("call") && record.get("call") != "0";
        if (asCall ? call(file, label) : jump(file, label)) return false;
    } else if (record.has("handler")) {
        // The handler runs from an empty position whose end returns here. It
        // gets a local scope of its own, as a call does, so that the return
        // that ends it pops that scope and not the interrupted code's.
        m_callStack.push_back(std::move(m_caret));
        m_caret = CCaret();
        // Counted so that a handler started inside the right-click routine is known to be nested
        // in it.
        if (m_inRightClick) ++m_rightClickNesting;
        m_variables.pushLocalFrame();
    }
    if (record.has("handler"))
        m_caret.pending.emplace_back(record.get("handler"), record.paramMap(), 0);
    return true;
}

void CVantrel::fireHandlerRecordWhenPossible(const CScriptBlock& record) {
    switch (m_caret.status) {
        case kRunning:
        case kClickWait:
        case kStop:
        case kWait:
            fireHandlerRecord(record);
            break;
        default:
            m_deferredRecords.push_back(record);
            break;
    }
}

// Queued calls run at the next runDeferredCalls, not now.
void CVantrel::callNextFrame(std::function<void()> call) {
    m_deferredCalls.push_back(std::move(call));
}

void CVantrel::runDeferredCalls() {
    if (m_deferredCalls.empty()) return;
    std::vector<std::function<void()>> calls;
    // Swapped out first, so a call that queues another runs it on the following frame, not in this
    // loop.
    calls.swap(m_deferredCalls);
    for (auto& call : calls) call();
}

// Runs only once. With autosave on, it first leaves any modal status, runs the queued blocks as
// live (not replayed) blocks and saves the autosave file. System data is written in every case.
void CVantrel::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    if (m_autoSaveMode != 0) {
        switch (m_caret.status) {
            case kTransition:
                leaveTransition();
                break;
            case kHidden:
                leaveHidden();
                break;
            case kBacklog:
                leaveBacklog();
                break;
            case kVideo:
            case kHttp:
            case kDialog:
                restoreStatus();
                break;
            default:
                break;
        }
        std::deque<CScriptBlock> pending;
        pending.swap(m_caret.pending);
        for (CScriptBlock& block : pending) dispatch(std::move(block), false);
        saveState(kAutoSaveFile, true);
    }
    writeSystemData(true);
}

// Returns true on failure. Writes one name=value line per variable, sorted by name; values are
// written as stored, with no escaping.
bool CVantrel::dumpVariables(const std::string& path) {
    std::map<std::string, std::string> sorted;
    m_variables.exportVariables(sorted);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return true;
    for (const auto& [name, value] : sorted) {
        std::fwrite(name.data(), 1, name.size(), out);
        std::fputc('=', out);
        std::fwrite(value.data(), 1, value.size(), out);
        std::fputc('\n', out);
    }
    // A failing close (for example unwritten buffered data) also counts as failure.
    return std::fclose(out) != 0;
}

// Does nothing without a window or stage; the stage relays out after the window changes.
void CVantrel::toggleFullScreen() {
    if (!m_window) return;
    // The software renderer draws at one size and does not change.
    if (!m_stage || m_stage->IsSoftwareRenderer()) return;
    m_window->toggleFullScreen();
    m_stage->ChangeDisplayMode();
}

// Null restores the default timer. The default silent output is rebuilt so it counts from the new
// clock; a chosen device is kept.
void CVantrel::setClock(IClock* clock) {
    m_clock = clock ? clock : &CTimerResolution::instance();
    // The default silent output counts from the clock it started on.
    if (m_defaultAudioDevice) {
        m_audioDevice.reset();
        resetSound();
    }
}

// Milliseconds from whichever clock is set; every timer in the engine reads it.
uint32_t CVantrel::systemTime() const {
    return m_clock->milliseconds();
}

std::string CVantrel::logText(std::string_view text) const {
    return scenarioTextToUtf8(text, m_charset);
}

// Written as file(line): message, with the file name converted from the scenario charset.
void CVantrel::scenarioError(const CScriptBlock& block, const char* message) const {
    log(1, "%s(%d): %s", logText(m_caret.file).c_str(), block.line(), message);
}

void CVantrel::diagnosticError(const CScriptBlock& block, const char* message) const {
    // Only the scenario's own text is converted; the message is UTF-8 already.
    log(1, "%s%s", logText(block.diagnosticText(m_caret.file, "")).c_str(), message);
}

// ---------------------------------------------------------------------------
// Places where later subsystems plug in. Each answers as the engine without
// that subsystem is: no message layer text is pending, no sound or video
// plays, no Lua hook or filter is installed, nothing is saved.

bool CVantrel::messageLayerShowFinished() const {
    // With no current message layer text there is nothing to wait for, so this counts as finished.
    CLinkableTextRenderer* text = currentText();
    return !text || text->isShowFinished();
}

bool CVantrel::messageLayerHideFinished() const {
    CLinkableTextRenderer* text = currentText();
    return !text || text->isHideFinished();
}

// False while no effect manager exists.
bool CVantrel::soundPlaying(int key) const {
    return m_effects && m_effects->isPlaying(key);
}

// A channel name not in the map asks about key 0, as effectChannelKey returns.
bool CVantrel::autoModeChannelsPlaying() const {
    for (const std::string& channel : m_autoModeChannels)
        if (soundPlaying(effectChannelKey(channel))) return true;
    return false;
}

int CVantrel::effectChannelKey(const std::string& channel) const {
    auto it = m_effectChannels.find(channel);
    return it == m_effectChannels.end() ? 0 : it->second;
}

bool CVantrel::videoPlaying(const std::string& layer) const {
    // The full-window movie (no name), or the movie layer of that name.
    if (layer.empty()) {
        const auto* player = m_stage ? m_stage->GetVideoPlayer().get() : nullptr;
        return player && player->IsPlaying();
    }
    VantrelLayerPtr node = m_rootLayer ? m_rootLayer->GetLayer(layer) : nullptr;
    return node && node->IsUpdaterPlaying();
}

// Example: "in" shows the new text with the layer's in tweens, and "" shows it with an empty list.
// "hide" and "show" first finish any running show and relayout; "hide" also disables links, and
// "show" enables them again. Any other kind does nothing.
void CVantrel::applyDisplayTweens(const char* kind) {
    CLinkableTextRenderer* text = currentText();
    if (!text) return;
    const std::string_view which = kind;
    if (which == "in" || which.empty()) {
        // The text printed since the last time; "" shows it at once.
        static const TweenInfoList kNone;
        text->showNew(
            which.empty() ? kNone : m_messages.findTweens(kTweenIn, m_currentMessageLayer), true);
    } else if (which == "hide") {
        text->disableLinks();
        text->finishShowAndRelayout();
        text->showNew(m_messages.findTweens(kTweenHide, m_currentMessageLayer), false);
    } else if (which == "show") {
        text->enableLinks();
        text->finishShowAndRelayout();
        text->showNew(m_messages.findTweens(kTweenShow, m_currentMessageLayer), false);
    }
}

// Earlier tweens finish first, so the fade starts from their final alpha. The weak pointer lets a
// deleted layer go, and the tween then stops touching it. Only alpha reaches 0; visibility is
// unchanged.
void CVantrel::fadeOutLayer(const std::string& name) {
    VantrelLayerPtr node = m_rootLayer->GetLayer(name);
    if (!node) return;
    node->FinishTweens();
    std::weak_ptr<CVantrelLayer> target = node;
    node->AddTween(RegisterTween(std::make_unique<TTween<int>>(
        [target](int alpha) {
            if (auto layer = target.lock()) layer->SetAlpha(alpha);
        },
        node->GetAlpha(), 0, kLayerFadeTime)));
}

void CVantrel::fadeInLayer(const std::string& name) {
    VantrelLayerPtr node = m_rootLayer->GetLayer(name);
    if (!node) return;
    node->FinishTweens();
    // Alpha is set to 0 before the layer turns visible, so it never shows at its old alpha.
    node->SetAlpha(0);
    node->SetVisible(true);
    std::weak_ptr<CVantrelLayer> target = node;
    node->AddTween(RegisterTween(std::make_unique<TTween<int>>(
        [target](int alpha) {
            if (auto layer = target.lock()) layer->SetAlpha(alpha);
        },
        0, 255, kLayerFadeTime)));
}

// An unknown name is ignored.
void CVantrel::setLayerVisible(const std::string& name, bool visible) {
    if (VantrelLayerPtr node = m_rootLayer->GetLayer(name)) node->SetVisible(visible);
}

}  // namespace vantrel
