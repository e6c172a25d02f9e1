#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/tag_table.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/tween/tween.h"
#include "input/key_config.h"
#include "save/backlog.h"
#include "save/save_data.h"
#include "script/scenario_loader.h"
#include "script/script_block.h"
#include "text/message/message_layer_state.h"
#include "variable/vantrel_variables.h"

namespace vantrel {

class CDialog;
class CGameWindow;
class IIme;
class ITextField;
class CLua;
class CProcessCommunication;
class CServerSocket;
class CSerializer;
class IFieldWriter;
class CSoundLoaders;
class CSoundManager;
class IAudioDevice;
class ISoundPlayerFactory;
class CLinkableTextRenderer;
class CMessageLayerRegistry;
class CStage;
class CTweenQueue;
class CVantrelHttp;
class IClock;
class ILayerFactory;
class ISurfaceManager;
class IVideoPlayer;

// The scenario interpreter. It owns the script position and the call stack,
// the scenario caches, the variable store, the tag table and the engine
// status that tells whether blocks may run, and the interaction modes (auto
// mode, command skip, control skip, hidden message layers, backlog view,
// right-click subroutine).
//
// The main window creates one engine, initialises it, runs one frame update
// per frame and calls shutdown when it is destroyed. Every frame the running
// status takes pending and scenario blocks one after another and dispatches
// each through the tag table, until a handler asks to wait.
//
// Subsystems that are not part of the program yet (display stage and layer
// tree, message layers, sound, save data, debug server and debugger
// channel, backlog, native dialog) are marked where they plug in with
// comments that begin with their name, such as "Sound:" or "Save data:".
class CVantrel {
    // The `var` tag's functions read the engine's state.
    friend class CVarTag;
    // Lua reads and moves the script position and sets the handler names.
    friend class CLua;

  public:
    // Engine status codes.
    enum STATUS : int {
        kRunning = 0,     // blocks are executed
        kClickWait = 1,   // `@`, `wait input=1`
        kTransition = 2,  // a transition or the reset crossfade runs
        kStop = 3,        // wait without a time limit
        kWait = 4,        // timed or conditional wait
        kHidden = 5,      // message layers hidden
        kBacklog = 6,     // backlog shown
        kVideo = 7,       // video playing
        kHttp = 8,        // HTTP request in progress
        kDialog = 9,      // native dialog open; input is not sampled
        kRestoring = 11,  // a save slot is being restored; no status change is accepted
        kExit = 12,       // the program ends
    };

    // Key roles asked for by the frame update; the key configuration binds
    // keys to them.
    enum KeyRole : int {
        kRoleAdvance = 0,
        kRoleRightClick = 1,
        kRoleLeaveRightClick = 2,
        kRoleHide = 3,
        kRoleShow = 4,
        kRoleBacklog = 5,
        kRoleCloseBacklog = 6,
        kRoleBacklogUp = 7,
        kRoleBacklogDown = 8,
        kRoleAutoModeOn = 9,
        kRoleAutoModeOffByClick = 10,
        kRoleAutoModeOff = 11,
        kRoleCommandSkipOn = 12,
        kRoleCommandSkipOff = 13,
        kRoleControlSkip = 14,
    };

    // The engine-event handler records, one slot each.
    enum EngineEvent : int {
        kEventAutoModeIn,
        kEventAutoModeOut,
        kEventCommandSkipIn,
        kEventCommandSkipOut,
        kEventControlSkipIn,
        kEventControlSkipOut,
        kEventHideIn,
        kEventHideOut,
        kEventBacklogIn,
        kEventBacklogOut,
        kEventDirectionChange,
        kEventCount,
    };

    // The engine's key configuration: every role bound to its default keys
    // when the engine is made. It lives as long as the engine; initialisation
    // leaves it alone, a loaded save slot replaces its role-to-keys map.
    // Save data: its saved form is one field, number 1, holding that map.
    class CVantrelKeyConfig : public CKeyConfig {
      public:
        // Without an input object the process-wide one answers.
        explicit CVantrelKeyConfig(CInput* input = nullptr);
        // Binds the default keys of every role on top of what is bound.
        void bindDefaults();
    };

    // The script position and wait state. Save data stores it as fields
    // 1 status, 2 previous status, 3 file, 4 index, 6 pending queue, 7 input
    // flag (5, the wait end time, is accepted when read); while a timed or
    // text wait is pending it is written as running, with the current status
    // as the previous one, so that a loaded game continues.
    class CCaret {
      public:
        std::string file;    // as cached by the scenario loader
        unsigned index = 0;  // of the next block
        // System-clock milliseconds at which the wait ends; 0 = none.
        uint32_t waitEndTime = 0;
        // Wait conditions: the current message layer's show tweens / hide
        // tweens have finished, an effect sound has stopped, a video stopped.
        bool waitShow = false;
        bool waitHide = false;
        bool waitSound = false;
        int waitSoundKey = 0;
        bool waitVideo = false;
        std::string waitVideoLayer;
        // `lytween sync`: the wait ends when the tween registered under this
        // handle has ended (0: no such wait); for a `tweenset` sequence, as
        // soon as no more than waitTweenLeft of its tweens are left. Save
        // data: like the text waits, written as running.
        int waitTween = 0;
        int waitTweenLeft = 0;
        // Blocks that run before the next scenario block.
        std::deque<CScriptBlock> pending;
        // A click also ends the current wait.
        bool input = false;
        int status = kRunning;
        int previousStatus = kRunning;

        // Clears the wait end time and the wait conditions.
        void clearWait();
    };

    // Click-wait glyph settings of one message layer (set by `glyph`).
    class CGlyphInfo {
      public:
        bool homing = false;
        bool glyphSet = false;
        bool pageGlyphSet = false;
        std::string layer;
        std::string pageLayer;
        int x = 0, y = 0;
        int pageX = 0, pageY = 0;
    };

    // The auto-mode indicator or the backlog layer of one message layer.
    class CIconInfo {
      public:
        bool present = false;
        std::string layer;
    };

    static constexpr const char* kDefaultMacroFile = "macro.iet";
    static constexpr const char* kDefaultRightClickFile = "rclick.iet";
    static constexpr const char* kRightClickLeaveLabel = "leave";
    static constexpr const char* kDefaultBacklogName = "backlog";
    static constexpr const char* kAutoSaveFile = "autosave.dat";
    static constexpr int kDebugReloadKey = 116;  // F5
    static constexpr size_t kFileCopyPiece = 1048576;
    // Blocks one frame may run before it ends without a wait.
    static constexpr uint64_t kBlockBudget = 100000;
    // Fade of the layers hidden with the message layers or by the backlog (ms).
    static constexpr int kLayerFadeTime = 1000;
    // The crossfade that follows `reset` (ms).
    static constexpr int kResetCrossfade = 1000;
    // The name of a homing glyph inside the glyph holder.
    static constexpr const char* kGlyphHolderSlot = "glyph";

    // `window` is the main window (title, full screen); null runs without one.
    explicit CVantrel(CGameWindow* window = nullptr);
    ~CVantrel();
    CVantrel(const CVantrel&) = delete;
    CVantrel& operator=(const CVantrel&) = delete;

    // Clears the engine state and loads the boot scenario; also used by
    // `reset` and before a save slot is restored. True on failure (the boot
    // scenario does not load).
    bool initialise();
    // One frame at `time` (milliseconds of the frame clock).
    void update(uint32_t time);
    // The window goes away (not called in the exit status): auto-save and
    // system data.
    void shutdown();

    int status() const { return m_caret.status; }
    void setStatus(int code);
    void restoreStatus();
    // Skip allowed and (command skip, control skip or the run-to-line mark).
    bool isSkipping() const;

    void setAutoMode(bool on, bool forced);
    void setCommandSkip(bool on, bool forced);
    void setControlSkip(bool on, bool forced);
    void allowAutoMode(bool allow);
    void allowSkip(bool allow);
    bool autoMode() const { return m_autoMode; }
    bool commandSkip() const { return m_commandSkip; }
    bool controlSkip() const { return m_controlSkip; }

    void showGlyph();
    void hideGlyph();

    // Runs one block: evaluates its `$` parameters, traces it, offers it to
    // the Lua tag filter and calls its handler, or calls the macro of its name.
    void dispatch(CScriptBlock block, bool replay);
    // Moves the script position to the label of the file ("" = the current
    // file; an empty label = its first block). True on failure.
    bool jump(const std::string& file, const std::string& label);
    // Like jump, first saving the position on the call stack and opening a
    // local variable scope. True on failure, also when kMaxCallDepth calls
    // are open already.
    bool call(const std::string& file, const std::string& label);
    // Deepest call stack: far past any real game (each open call holds a few
    // kilobytes), but it stops a macro that calls itself from taking all memory.
    static constexpr size_t kMaxCallDepth = 100000;
    // Back to the position saved by the last call. True when there is none.
    bool returnFromCall();

    // Fires a handler record (a stored `seton...` tag or link): jumps or calls
    // its file and label and queues the tag named by its `handler`. Returns
    // whether it fired.
    bool fireHandlerRecord(const CScriptBlock& record);
    // Fires at once in the statuses that take scenario work (0, 1, 3, 4);
    // otherwise keeps the record until the status is restored.
    void fireHandlerRecordWhenPossible(const CScriptBlock& record);

    // The entry point of layer events: a non-penetrating click (or rollover)
    // is dropped when one was already taken in this frame; what passes is
    // fired when the status takes records, else kept until it is restored.
    void fireLayerEvent(int kind, bool penetration, const CScriptBlock& record);

    // The root of the layer tree (never null).
    const std::shared_ptr<CVantrelLayer>& rootLayer() const { return m_rootLayer; }
    CSaveData& saveData() { return m_saveData; }
    // The pages read so far (never null; a loaded save slot replaces it).
    CBackLog& backlog() { return *m_backlog; }
    // Save-slot record 31: the backlog as a nested object. Reading makes a
    // new backlog from the record (an empty one when the record is absent);
    // the caller puts it in place once the whole slot has been read.
    void writeBacklogRecord(IFieldWriter& out);
    std::unique_ptr<CBackLog> readBacklogRecord(CSerializer& in);

    // Calls the Lua save or load handler with {file = file}; a failure is
    // logged as "[Lua] <label> <handler>: <error>" and clears the handler.
    void runLuaFileHook(std::string& handler, const char* label, const std::string& file);
    // The Lua bridge (lives as long as the engine).
    CLua& lua() { return *m_lua; }

    // Save data. saveState writes the whole state to the save file `file`
    // (a slot, with or without the backlog); writeSystemData writes
    // saveg.dat (when forced or a "g." variable changed) and system.dat
    // (when an "s." variable changed); loadFile reads a save file of any
    // kind and applies it; true when it could not (missing, damaged, of
    // another format version). Save files live in the save-data folder and
    // are replaced only once a new one is complete on the disk.
    void saveState(const std::string& file, bool withBacklog);
    void writeSystemData(bool force);
    bool loadFile(const std::string& file);

    // Runs `call` at the start of the next frame.
    void callNextFrame(std::function<void()> call);

    // Writes every variable of the store's own table as "name=value" lines,
    // sorted by name byte-wise. True when the file cannot be written.
    bool dumpVariables(const std::string& path);

    // The audio output of both sound managers (the main window chooses it:
    // the sound card, or a silent device on the virtual clock). Until one is
    // set, sounds play on a silent device on the engine's clock. Sounds that
    // play now are ended.
    void setAudioDevice(std::shared_ptr<IAudioDevice> device);
    const std::shared_ptr<IAudioDevice>& audioDevice() const { return m_audioDevice; }

    // Full screen on or off through the main window (and its renderer).
    void toggleFullScreen();

    CVantrelKeyConfig& keyConfig() { return m_keyConfig; }
    // The system clock of waits (default: the process-wide timer).
    void setClock(IClock* clock);
    uint32_t systemTime() const;
    uint32_t frameTime() const { return m_frameTime; }

    // The display stage (renderer, layer tree, surface cache); null for an
    // engine made without a window.
    CStage* stage() const { return m_stage.get(); }
    CVantrelVariables& variables() { return m_variables; }
    CScenarioLoader& scenarios() { return m_scenarios; }
    const CTagTable& tagTable() const { return m_tags; }
    const CCaret& caret() const { return m_caret; }
    const std::deque<CCaret>& callStack() const { return m_callStack; }
    const std::vector<std::string>& macroFiles() const { return m_macroFiles; }
    int scenarioCharset() const { return m_charset; }
    // Blocks dispatched since construction (for measurements).
    uint64_t dispatchedBlocks() const { return m_dispatched; }

    // Scenario text (file names, tag text) in UTF-8 for the log.
    std::string logText(std::string_view text) const;

    // Debugging (debug/debugging.cpp). The script position and the call
    // stack, innermost first, one "FILE(LINE): " line each.
    std::string traceText() const;
    // The debug server, while one runs (null otherwise).
    CServerSocket* debugServer() const { return m_debugServer.get(); }
    // Discards the parsed scenarios, reads the files in use again and says
    // so in a message box (F5 and `debugreload`).
    void debugReload();
    // Base name of the debugger channel; VANTREL_DEBUG_CHANNEL in the
    // environment replaces it.
    static constexpr const char* kDebuggerChannel = "Vantrel_Debug";

    // The next value of the engine's random generator, 0-65535.
    int nextRandom();
    // Message layers: the engine's state of them and the current one's
    // renderer (null without a stage).
    const CMessageLayerState& messageLayerState() const { return m_messages; }
    const std::string& currentMessageLayer() const { return m_currentMessageLayer; }
    CLinkableTextRenderer* currentText() const;
    // The node a layer tag's id names: a layer path, "!" for the root, or a
    // message layer by its id after a "~". Null when there is none.
    VantrelLayerPtr findLayerForTag(const std::string& id) const;

  private:
    enum class Step { kRepeat, kEndFrame, kReturn };
    using TagMethod = void (CVantrel::*)(CScriptBlock&, bool);

    // The frame update without the prediction that follows it.
    void runFrame(uint32_t time);
    // Image prediction (image_prediction.cpp): when the script has stopped
    // at a wait somewhere new, the images of the blocks ahead are handed to
    // the stage's predictor; every frame the predictor does its share.
    void predictImages();

    void registerTags();
    void addTag(const char* name, TagMethod method);

    // Frame update.
    bool handleModeKeys();
    Step statusStep();
    Step stepRunning();
    Step stepWaiting();
    bool stepRightClick();
    Step stepTransition();
    Step stepHidden();
    Step stepBacklog();
    Step stepVideo();
    Step stepHttp();
    void endWait();
    void endOfFile();
    void leaveTransition();
    void leaveHidden();
    void leaveBacklog();
    // Opens the backlog view in the backlog message layer; true when it is
    // refused (no page, no such layer).
    bool openBacklogView();
    // A backlog that replays its voice items through the dispatcher.
    std::unique_ptr<CBackLog> makeBacklog();
    void reloadScenarios();
    void runDeferredCalls();

    // Dispatch.
    void callMacro(CScriptBlock& block);
    // Blocks of the current file (cached between blocks).
    const ScriptBlockList* currentBlocks();
    // Level-1 scenario errors: "file(line): message", or the block's
    // diagnostic text "file(line): [name key="value" ...] message".
    void scenarioError(const CScriptBlock& block, const char* message) const;
    void diagnosticError(const CScriptBlock& block, const char* message) const;
    bool roleActive(int role) { return m_keyConfig.pressed(role); }
    // The pressed edge of one virtual key.
    bool keyPressed(int key);

    // Seams to the subsystems that come later.
    bool messageLayerShowFinished() const;
    bool messageLayerHideFinished() const;
    bool soundPlaying(int key) const;
    bool autoModeChannelsPlaying() const;
    int effectChannelKey(const std::string& channel) const;
    bool videoPlaying(const std::string& layer) const;
    void applyDisplayTweens(const char* kind);
    void fadeOutLayer(const std::string& name);
    void fadeInLayer(const std::string& name);
    void setLayerVisible(const std::string& name, bool visible);
    // Lua (engine/lua/vantrel_lua.cpp): the interpreter, the tag filter, the
    // hooks. A failing handler is logged as "[Lua] <label> <name>: <error>"
    // and cleared.
    void startLua();
    bool luaTagFilter(CScriptBlock& block);
    void runLuaHook(std::string& function, const char* what);
    void callLuaHandler(std::string& handler, const char* label, const CScriptBlock& parameters);
    // The bridge's last error for the log (UTF-8).
    std::string luaError() const;

    // Save data (vantrel_save.cpp): the save files and restoring a slot.
    // The whole object of a slot, backlog (record 31) included or not.
    void writeSlot(IFieldWriter& out, bool withBacklog);
    // Reads a slot's records; false (nothing changed) when one is damaged.
    struct CSlot;
    bool readSlot(CSerializer& in, CSlot& slot);
    // Runs the onSave hook, then writes the file; a failure is logged.
    void writeSaveFile(const std::string& name, char kind, CSerializer& object);
    void restoreSlot(CSlot& slot, CSerializer& in);
    // The saveg.dat and system.dat records read into the store and the
    // executed-block record.
    void applyGlobalData(CSerializer& in);
    void applySystemData(CSerializer& in);
    // Debugging (debug/debugging.cpp, tags/debug_tags.cpp): the debug server
    // on ini.DebugServer, the debugger channel, their per-frame work.
    void tagDebug(CScriptBlock& block, bool replay);
    void tagDebugPrint(CScriptBlock& block, bool replay);
    void tagDebugReload(CScriptBlock& block, bool replay);
    void startDebugServer();
    // Opens the channel as client; `quiet` leaves out the notice when no
    // debugger runs (a retry).
    void openDebugger(bool quiet = false);
    // Sends what is left (and "EXIT" when the engine ends) and closes the
    // channel; waits a moment at most for the debugger to take it.
    void closeDebugger(bool exiting);
    void pollDebugging();
    // Hands log text to the debugger channel, in pieces that fit it.
    void sendToDebugger(const std::string& text);
    // The line of block `index` of `file` (0 when there is none).
    int blockLine(const std::string& file, unsigned index) const;

    // Save and load tags (tags/save_tags.cpp).
    void tagSave(CScriptBlock& block, bool replay);
    void tagLoad(CScriptBlock& block, bool replay);
    void tagAutoSave(CScriptBlock& block, bool replay);

    // Tags, one family per file in tags/. Waits and modes (engine_tags.cpp).
    void tagClickWait(CScriptBlock& block, bool replay);
    void tagStop(CScriptBlock& block, bool replay);
    void tagWait(CScriptBlock& block, bool replay);
    void tagAutoMode(CScriptBlock& block, bool replay);
    void tagSkip(CScriptBlock& block, bool replay);
    void tagHide(CScriptBlock& block, bool replay);
    // Backlog settings (backlog_tags.cpp).
    void tagBacklog(CScriptBlock& block, bool replay);
    void tagWriteBacklog(CScriptBlock& block, bool replay);
    // rp hands the ended page of the current message layer to the backlog.
    void recordBacklogPage(const CScriptBlock& rp);
    // Control flow (flow_tags.cpp).
    void tagTag(CScriptBlock& block, bool replay);
    void tagJump(CScriptBlock& block, bool replay);
    void tagCall(CScriptBlock& block, bool replay);
    void tagReturn(CScriptBlock& block, bool replay);
    void tagExit(CScriptBlock& block, bool replay);
    void tagIf(CScriptBlock& block, bool replay);
    void skipPastMatching(std::string_view open, std::string_view close);
    // After a false condition: moves past the next `else` or `/if` of this
    // level and returns false, or past the next `elseif` and returns it (named
    // `if`) for dispatch.
    bool nextIfBranch(CScriptBlock& branch);
    // Logs the refusal of a call from `block` when the call stack is full.
    bool callStackFull(const CScriptBlock& block);
    void tagElse(CScriptBlock& block, bool replay);
    void tagEndIf(CScriptBlock& block, bool replay);
    void tagLoop(CScriptBlock& block, bool replay);
    void tagEndLoop(CScriptBlock& block, bool replay);
    void tagMacroAdd(CScriptBlock& block, bool replay);
    void tagMacroDel(CScriptBlock& block, bool replay);
    // Variables: the `var` tag and its functions (var_tag*.cpp, see CVarTag).
    void tagVar(CScriptBlock& block, bool replay);
    // Engine commands (engine_tags.cpp).
    void tagLua(CScriptBlock& block, bool replay);
    void tagCallLua(CScriptBlock& block, bool replay);  // in lua/vantrel_lua.cpp
    void tagCallNative(CScriptBlock& block, bool replay);
    void tagCaption(CScriptBlock& block, bool replay);
    void tagIgnored(CScriptBlock& block, bool replay);
    void tagOpenBrowser(CScriptBlock& block, bool replay);
    void tagReset(CScriptBlock& block, bool replay);
    void tagExec(CScriptBlock& block, bool replay);
    void tagFile(CScriptBlock& block, bool replay);
    void copyFile(const CScriptBlock& block);
    // HTTP requests and the save-data service (http/http_tags.cpp).
    void tagHttp(CScriptBlock& block, bool replay);
    void tagUnison(CScriptBlock& block, bool replay);
    // Widgets (widget_tags.cpp): text entry, the dialog, sliders.
    void tagIme(CScriptBlock& block, bool replay);
    void tagDialog(CScriptBlock& block, bool replay);
    void tagSlider(CScriptBlock& block, bool replay);
    void tagUiDel(CScriptBlock& block, bool replay);
    // Ends the text entry of `ime` (resuming the scenario when `resume`) and
    // closes the dialog; both are destroyed at the next frame, since their
    // own message handler may be what ends them.
    void endTextEntry(bool resume);
    void closeDialog();
    // Removes every widget: text entry, dialog and sliders (initialisation).
    void removeWidgets();
    // Input and engine events (input_tags.cpp).
    void tagKeyConfig(CScriptBlock& block, bool replay);
    void tagMouse(CScriptBlock& block, bool replay);
    void tagRClick(CScriptBlock& block, bool replay);
    void tagSetOn(CScriptBlock& block, bool replay);
    void tagDelOn(CScriptBlock& block, bool replay);
    // The engine-event record slot of a tag name without its "seton" or
    // "delon" (such as "hidein"); null for other names.
    CScriptBlock* engineEventRecord(std::string_view event);
    // Sound (sound_tags.cpp): music, effects and voices.
    void tagSPlay(CScriptBlock& block, bool replay);
    void tagSFadeOut(CScriptBlock& block, bool replay);
    void tagSXFade(CScriptBlock& block, bool replay);
    void tagSFade(CScriptBlock& block, bool replay);
    void tagSePlay(CScriptBlock& block, bool replay);
    void tagSeFadeOut(CScriptBlock& block, bool replay);
    void tagEndVoice(CScriptBlock& block, bool replay);
    // The sound-finish record on the music (no `id`) or on an effect
    // channel's sound; an empty record removes it.
    void setSoundFinishRecord(const CScriptBlock& block, bool set);
    // New music and effect managers on the audio device, with the fades
    // stopped and the music slot and channel maps emptied.
    void resetSound();
    // Both managers' per-frame work, then the volumes follow the variables.
    void updateSound();
    void syncSoundVolumes();
    // A volume tween of the music (`effect` false) or effect manager for the
    // sound `key`, removing the sound at the end when `removeAtEnd`.
    int startVolumeTween(bool effect, int key, int from, int to, int time, int easing,
                         bool removeAtEnd);
    void stopMusicTweens();
    // Removes the effect channel's sound and forgets its fade.
    void clearEffectChannel(const std::string& channel);
    void soundFileError(const CScriptBlock& block) const;
    // Video (video_tags.cpp): full-window movies and movie layers.
    void tagVideo(CScriptBlock& block, bool replay);
    void playMovieLayer(CScriptBlock& block, bool replay);
    // The stage's full-window movie player (null without a stage).
    IVideoPlayer* videoPlayer();
    // Layer tree (layer_tags.cpp).
    void tagLyc(CScriptBlock& block, bool replay);
    void tagLyDel(CScriptBlock& block, bool replay);
    void tagLyProp(CScriptBlock& block, bool replay);
    void tagLyEvent(CScriptBlock& block, bool replay);
    void tagLyDrag(CScriptBlock& block, bool replay);
    void tagLyEdit(CScriptBlock& block, bool replay);
    void tagFlip(CScriptBlock& block, bool replay);
    // Transitions and screenshots (transition_tags.cpp).
    void tagTrans(CScriptBlock& block, bool replay);
    void tagTakess(CScriptBlock& block, bool replay);
    void tagSavess(CScriptBlock& block, bool replay);
    // Ends the stage's transition and publishes the staged pages.
    void endTransition();
    // The crossfade of `trans type=1` and `reset`: the overlay's opacity
    // goes from 0 to 255 over `milliseconds`.
    void startCrossfade(int milliseconds);
    // The rule wipe of `trans type=2`; false (with the message logged) when
    // the rule image is unusable.
    bool startRuleWipe(const CScriptBlock& block);
    // Registers the transition's tween; its completion ends the transition
    // and restores the status.
    void startTransitionTween(std::unique_ptr<TTween<int>> tween);
    // Message layers and text (text_tags.cpp; links, glyphs and message-layer
    // selection in text_layers_tags.cpp).
    void tagPrint(CScriptBlock& block, bool replay);
    void tagRt(CScriptBlock& block, bool replay);
    void tagRp(CScriptBlock& block, bool replay);
    void tagFont(CScriptBlock& block, bool replay);
    void tagEndFont(CScriptBlock& block, bool replay);
    void tagFontDefault(CScriptBlock& block, bool replay);
    void tagFontInit(CScriptBlock& block, bool replay);
    void tagRuby(CScriptBlock& block, bool replay);
    void tagEndRuby(CScriptBlock& block, bool replay);
    void tagLink(CScriptBlock& block, bool replay);
    void tagEndLink(CScriptBlock& block, bool replay);
    void tagLinkEnable(CScriptBlock& block, bool replay);
    void tagLinkDisable(CScriptBlock& block, bool replay);
    void tagProhibit(CScriptBlock& block, bool replay);
    void tagIndent(CScriptBlock& block, bool replay);
    void tagChgMsg(CScriptBlock& block, bool replay);
    void tagEndChgMsg(CScriptBlock& block, bool replay);
    void tagSceIn(CScriptBlock& block, bool replay);
    void tagSceOut(CScriptBlock& block, bool replay);
    void tagSceTween(CScriptBlock& block, bool replay);
    void tagGlyph(CScriptBlock& block, bool replay);
    CMessageLayerRegistry* messageLayers() const;
    // Creates or selects the message layer `id` (layering as the registry
    // takes it) and makes it the engine's current one.
    void selectMessageLayer(const std::string& id, int layering);
    // The message layers of a fresh engine: "backlog" and the current "".
    void resetMessageLayers();
    // The current layer's text properties (the top of its font stack when
    // there is no renderer).
    CProperty currentProperty();
    void setCurrentProperty(const CProperty& property);
    // Appends the block to the current message layer's page record.
    void recordPageBlock(const CScriptBlock& block);
    // Queues a click wait, a page break and `next` before the next block
    // (a message layer overflowed).
    void queueOverflow(const CScriptBlock& block, std::string_view rest, CScriptBlock next);
    // "file(line): [tag text] message" at `level`.
    void textTagMessage(int level, const CScriptBlock& block, const char* message) const;
    // Tweens and cell animations (tween_tags.cpp).
    void tagLyTween(CScriptBlock& block, bool replay);
    void tagLyTweenDel(CScriptBlock& block, bool replay);
    void tagTweenSet(CScriptBlock& block, bool replay);
    void tagTweenSetEnd(CScriptBlock& block, bool replay);
    void tagAnime(CScriptBlock& block, bool replay);
    // The completion action of a `lytween` block (empty when it has none).
    std::function<void()> tweenCompletion(const CScriptBlock& block, const std::string& id);
    // Enters the wait for the tween `handle` (`lytween sync`).
    void waitForTween(int handle, int left);
    // The awaited tween (or enough of the awaited sequence) has ended.
    bool tweenWaitOver() const;
    // Drops a sequence that a `tweenset` left open.
    void discardTweenGroup();
    // The layer-event kind of a seton/delon tag name without its prefix
    // ("click" ... "dragout"); -1 for other names.
    static int layerEventKind(std::string_view event);
    // The layer forms of the seton/delon tags (`record` is the block with
    // its file filled in).
    void setOnLayer(int kind, const CScriptBlock& record, bool replay);
    void delOnLayer(int kind, const CScriptBlock& record, bool replay);
    // A layer showing the block's "file" with its optional "mask", anchored
    // at its centre, as `lyc` makes it; null (with the message logged) when
    // the image or the mask does not load.
    LayerPtr loadImageLayer(const CScriptBlock& block);
    // Removes the layer `id` with its descendants (staged) and, unless
    // replaying, their records.
    void deleteLayer(const std::string& id, bool replay);
    // The handler a layer keeps for an event: it hands the event with a copy
    // of the setting block to fireLayerEvent.
    ILayer::EventHandler layerEventHandler(int kind, bool penetration, const CScriptBlock& block);
    // "file(line): [name attribute="value"] message" at `level`.
    void layerError(int level, const CScriptBlock& block, const char* attribute,
                    const char* message) const;
    // Where layers and their images come from (null while there is no stage).
    ILayerFactory* layerFactory() const;
    ISurfaceManager* surfaceManager() const;
    // A new empty root for the layer tree.
    void resetLayerTree();
    // The event pass of the layer tree.
    void processLayerEvents();
    // Layers read the mouse through the engine's input object while the
    // engine exists.
    void attachLayerInput();
    void detachLayerInput();

    // The engine's state, grouped by the folder that owns each kind. The
    // order is also the order of construction (and the reverse of
    // destruction): the stage outlives every layer, glyph and tween that
    // holds its images.

    // Platform and input (platform/, input/): the main window, the clock of
    // waits and the key configuration.
    CGameWindow* m_window;
    IClock* m_clock;
    CVantrelKeyConfig m_keyConfig;

    // Display (graphics/): the stage (renderer, layer tree, message layers,
    // video) and the root of the layer tree, also in the stage's root slot.
    // The root goes before the stage: its nodes give their images back to
    // the stage's surface cache.
    std::unique_ptr<CStage> m_stage;
    std::shared_ptr<CVantrelLayer> m_rootLayer;
    std::shared_ptr<ILayerInput> m_layerInput;
    // A non-penetrating layer click / rollover was taken in this frame.
    bool m_layerClickTaken = false;
    bool m_layerRolloverTaken = false;
    // The wait whose blocks ahead were last scanned for images.
    std::string m_predictedFile;
    unsigned m_predictedIndex = 0;
    bool m_predicted = false;
    int m_videoSkipMode = 0;
    // The audio device the movie player was made for.
    const IAudioDevice* m_videoAudioDevice = nullptr;
    int m_transitionTween = 0;

    // Variables (variable/) and the generator behind `random`, seeded with
    // the time at construction.
    CVantrelVariables m_variables;
    std::mt19937 m_random;

    // Save data (save/).
    CSaveData m_saveData;
    int m_autoSaveMode = 0;

    // Scenario and control flow (script/, engine/): the tag table, the
    // scenario caches, the script position with its call stack.
    CTagTable m_tags;
    CScenarioLoader m_scenarios;
    // Executed block indices per file; a block not yet executed is unread.
    std::unordered_map<std::string, std::set<unsigned>> m_readBlocks;
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    // An `if` chain being walked by tagIf: each `elseif` is dispatched from the
    // walk, and one that is false only reports back instead of walking on.
    bool m_walkingIfChain = false;
    bool m_ifBranchFalse = false;
    std::vector<std::string> m_macroFiles;
    std::deque<CScriptBlock> m_deferredRecords;
    uint32_t m_frameTime = 0;
    std::vector<std::function<void()>> m_deferredCalls;
    int m_charset = 0;
    int m_direction = 0;
    int m_previousDirection = 0;
    int m_runToLine = 0;
    bool m_shutDown = false;
    uint64_t m_dispatched = 0;
    // Line of the last scenario block taken, and whether the last frame
    // ended because it ran kBlockBudget blocks without a wait.
    int m_lastLine = 0;
    bool m_budgetSpent = false;
    // Cache of the current file's blocks.
    std::string m_cachedFile;
    std::shared_ptr<const ScriptBlockList> m_cachedBlocks;
    std::set<unsigned>* m_cachedRead = nullptr;

    // Modes and engine events (engine/): auto mode, skipping, hidden
    // message layers, the backlog view, the right-click subroutine; the
    // handler records of the `setonpush` key table and of the engine events.
    bool m_autoModeAllowed = false;
    bool m_autoMode = false;
    bool m_skipAllowed = true;
    bool m_commandSkip = false;
    bool m_controlSkip = false;
    bool m_unreadSkipAllowed = false;
    bool m_autoModeStopsOnClick = true;
    bool m_autoModeStopsAtStop = true;
    std::vector<std::string> m_autoModeChannels;
    bool m_hideAllowed = false;
    std::vector<std::string> m_hideList;
    bool m_backlogAllowed = false;
    std::string m_backlogName = kDefaultBacklogName;
    std::vector<std::string> m_backlogList;
    // Backlog recording: every page break records its page (write), and
    // pages keep their font tags and states (include font).
    bool m_writeBacklog = true;
    bool m_backlogIncludeFont = true;
    bool m_rightClickAllowed = false;
    std::string m_rightClickFile = kDefaultRightClickFile;
    bool m_inRightClick = false;
    int m_rightClickNesting = 0;
    bool m_requestRightClick = false;
    bool m_requestHide = false;
    bool m_requestBacklog = false;
    std::map<int, CScriptBlock> m_keyHandlers;
    CScriptBlock m_eventRecords[kEventCount];

    // Text and message layers (text/), per message layer by name: glyph
    // settings, the auto-mode and backlog indicators; the current layer and
    // the ids saved by chgmsg, bottom first.
    std::map<std::string, CGlyphInfo> m_glyphs;
    std::map<std::string, CIconInfo> m_autoModeIcons;
    std::map<std::string, CIconInfo> m_backlogIcons;
    std::string m_currentMessageLayer;
    std::vector<std::string> m_messageLayerHistory;
    std::string m_shownGlyph;
    bool m_shownGlyphHoming = false;
    // Carries a homing glyph while it is attached to the text.
    std::shared_ptr<CVantrelLayer> m_glyphHolder;
    // Font stacks, display-tween lists, default font and ruby group.
    CMessageLayerState m_messages;

    // Tweens (graphics/tween/): the sequence a `tweenset` opened, the ids of
    // its tweens' layers and the place of its last `sync` tween (-1: none).
    std::unique_ptr<CTweenQueue> m_tweenGroup;
    std::set<std::string> m_tweenGroupIds;
    int m_tweenGroupSync = -1;

    // Lua (engine/lua/): the interpreter and the object Lua sees; the hooks
    // on entering a frame, entering and leaving a click wait; the save and
    // load handler names (the one place these names live).
    std::unique_ptr<CLua> m_lua;
    std::string m_luaOnEnterFrame;
    std::string m_luaOnClickWaitIn;
    std::string m_luaOnClickWaitOut;
    std::string m_luaSaveHandler;
    std::string m_luaLoadHandler;

    // Sound (sound/): the audio device with the decoders and players on it,
    // the music and effect managers; the music's current and previous
    // (cross-fading out) keys with their fade tweens; effect channel id ->
    // key and channel id -> fade tween.
    std::shared_ptr<IAudioDevice> m_audioDevice;
    bool m_defaultAudioDevice = true;
    std::shared_ptr<CSoundLoaders> m_soundLoaders;
    std::shared_ptr<ISoundPlayerFactory> m_soundPlayers;
    std::unique_ptr<CSoundManager> m_music;
    std::unique_ptr<CSoundManager> m_effects;
    int m_musicKey = 0;
    int m_musicPreviousKey = 0;
    int m_musicFade = 0;
    int m_musicCrossFade = 0;
    std::map<std::string, int> m_effectChannels;
    std::map<std::string, int> m_effectFades;

    // Backlog (save/): the pages read, shown in backlog mode.
    std::unique_ptr<CBackLog> m_backlog;

    // HTTP (engine/http/): the request of `httpget`/`httppost`.
    std::unique_ptr<CVantrelHttp> m_http;

    // Widgets (widget/): the dialog of `dialog`; the text field or the
    // message-layer input of a waiting `ime`; ended widgets, destroyed at
    // the start of the next frame. After the stage they draw on, so that
    // they go first.
    std::unique_ptr<CDialog> m_dialog;
    std::unique_ptr<ITextField> m_textField;
    std::unique_ptr<IIme> m_ime;
    std::vector<std::shared_ptr<void>> m_retiredWidgets;

    // Debugging (engine/debug/): the debug server and the debugger channel.
    std::unique_ptr<CServerSocket> m_debugServer;
    std::unique_ptr<CProcessCommunication> m_debugger;
    // Frames until a channel that could not be opened is tried again.
    int m_debuggerRetry = 0;

    // Tween actions hold this weakly: a tween that outlives the engine does
    // not call into it. Last, so that it goes first.
    std::shared_ptr<CVantrel*> m_self;
};

}  // namespace vantrel
