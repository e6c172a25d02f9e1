// Save data of the engine: saveg.dat and system.dat, save slots written from
// the engine's state and restored into it by replaying the recorded blocks.
#include <array>
#include <optional>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "engine/slot_records.h"
#include "engine/vantrel.h"
#include "file/serializer.h"
#include "graphics/stage/message_layers.h"
#include "graphics/stage/stage.h"
#include "save/save_file.h"
#include "save/save_records.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {

namespace {
// Formatted with the file name and logged at level 1 when save_file::write reports failure. The
// caller is not told.
const char* const kWriteFailed =
    "%s: セーブデータを書き込めません。以前のファイルはそのまま残ります。";

// Global data (saveg.dat) and system data (system.dat) records.
constexpr uint32_t kGlobalReadBlocks = 1;
// Record numbers are per file, so saveg.dat and system.dat can both use 1.
constexpr uint32_t kGlobalVariables = 2;
constexpr uint32_t kSystemVariables = 1;
}  // namespace

// The engine records of a slot as read, before anything is applied. Each
// member starts as initialisation leaves the engine, so a record missing
// from an older slot keeps that value; the optional ones keep what the
// engine holds.
struct CVantrel::CSlot {
    // Record 31 (an empty backlog when the slot has none).
    std::unique_ptr<CBackLog> backlog;
    bool autoModeAllowed = false;
    std::map<std::string, CIconInfo> autoModeIcons;
    bool skipAllowed = true;
    // When the record is present, the whole key map is applied. Otherwise the engine's key
    // configuration is kept.
    std::optional<CKeyConfig::KeyMap> keys;
    // A slot without the record restores the default macro file list.
    std::vector<std::string> macroFiles{kDefaultMacroFile};
    // Without a caret record, the position that initialise() sets up stays.
    std::optional<CCaret> caret;
    std::deque<CCaret> callStack;
    bool rightClickAllowed = false;
    std::string rightClickFile = kDefaultRightClickFile;
    bool inRightClick = false;
    int32_t rightClickNesting = 0;
    int32_t autoSaveMode = 0;
    // These are applied to the log sink only when present in the slot.
    std::optional<int32_t> debugMode, debugLevel;
    bool stopsOnClick = true;
    bool stopsAtStop = true;
    std::vector<std::string> autoModeChannels;
    bool unreadSkipAllowed = false;
    std::string currentMessageLayer;
    std::vector<std::string> messageLayerHistory;
    std::optional<CFontProperty> defaultFont;
    // Indexed by tween list type 0 to 3, matching kTweenListRecords.
    std::array<CMessageLayerState::TweenListMap, 4> tweenLists;
    bool hideAllowed = false;
    std::vector<std::string> hideList;
    bool backlogAllowed = false;
    bool backlogWrite = true;
    bool backlogIncludeFont = true;
    std::string backlogName = kDefaultBacklogName;
    std::vector<std::string> backlogList;
    std::map<std::string, CIconInfo> backlogIcons;
    std::map<std::string, CGlyphInfo> glyphs;
    std::map<int, CScriptBlock> keyHandlers;
    // Indexed by event. Only kEventAutoModeIn through kEventBacklogOut and kEventDirectionChange
    // are read; any other entry stays a default block when restoreSlot copies all kEventCount of
    // them.
    CScriptBlock eventRecords[kEventCount];
    // In the order onEnterFrame, onClickWaitIn, onClickWaitOut, onSave, onLoad. readSlot and
    // restoreSlot both depend on this order.
    std::string luaNames[5];
    CSaveData replay;
    std::vector<std::string> layeredMessageLayers;
};

// ---------------------------------------------------------------------------
// Writing

void CVantrel::writeSaveFile(const std::string& name, char kind, CSerializer& object) {
    // The hook gets the file name before encoding. The records it would change were already
    // written into the serializer by the caller.
    runLuaFileHook(m_luaSaveHandler, "onSave", name);
    // The kind byte is what loadFile switches on to decide how the contents are applied.
    const std::string bytes = save_file::encode(kind, object.finish());
    if (save_file::write(name, bytes)) log(1, kWriteFailed, logText(name).c_str());
}

// force affects saveg.dat only. system.dat is written only when its own flag was set.
void CVantrel::writeSystemData(bool force) {
    // Both flags are taken, so a forced write also settles a pending change.
    if (m_variables.takeGlobalChanged() || force) {
        CSerializer out;
        writeReadBlocks(out, kGlobalReadBlocks, m_readBlocks);
        writePrefixed(out, m_variables, "g.", kGlobalVariables);
        writeSaveFile(save_file::kGlobalFile, save_file::kGlobal, out);
    }
    if (m_variables.takeSystemChanged()) {
        CSerializer out;
        writePrefixed(out, m_variables, "s.", kSystemVariables);
        writeSaveFile(save_file::kSystemFile, save_file::kSystem, out);
    }
}

void CVantrel::saveState(const std::string& file, bool withBacklog) {
    CSerializer out;
    writeSlot(out, withBacklog);
    writeSaveFile(file, save_file::kSlot, out);
}

// Each record here has a counterpart in readSlot, a CSlot member and an assignment in restoreSlot.
// A new record needs all four.
void CVantrel::writeSlot(IFieldWriter& out, bool withBacklog) {
    using namespace slot;
    out.writeByte(kAutoModeAllowed, m_autoModeAllowed);
    writeIcons(out, kAutoModeIcons, m_autoModeIcons);
    out.writeByte(kSkipAllowed, m_skipAllowed);
    writeKeyMap(out, kKeyConfig, m_keyConfig.keys());
    writeStrings(out, kMacroFiles, m_macroFiles);
    writeCaret(out, kCaret, m_caret);
    writeCallStack(out, kCallStack, m_callStack);
    out.writeByte(kRightClickAllowed, m_rightClickAllowed);
    out.writeString(kRightClickFile, m_rightClickFile);
    out.writeByte(kInRightClick, m_inRightClick);
    out.writeInt(kRightClickNesting, m_rightClickNesting);
    out.writeInt(kAutoSaveMode, m_autoSaveMode);
    // Debug mode and level come from the log sink, not from the engine, and are restored back into
    // it.
    out.writeInt(kDebugMode, CLogSink::instance().debugMode());
    out.writeInt(kDebugLevel, CLogSink::instance().debugLevel());
    out.writeByte(kStopsOnClick, m_autoModeStopsOnClick);
    out.writeByte(kStopsAtStop, m_autoModeStopsAtStop);
    writeStrings(out, kAutoModeChannels, m_autoModeChannels);
    out.writeByte(kUnreadSkipAllowed, m_unreadSkipAllowed);
    out.writeString(kCurrentMessageLayer, m_currentMessageLayer);
    writeStrings(out, kMessageLayerHistory, m_messageLayerHistory);
    out.writeObject(kDefaultFont, m_messages.defaultFont());
    for (int type = 0; type < 4; ++type)
        writeTweenLists(out, kTweenListRecords[type], m_messages.tweenLists(type));
    out.writeByte(kHideAllowed, m_hideAllowed);
    writeStrings(out, kHideList, m_hideList);
    out.writeByte(kBacklogAllowed, m_backlogAllowed);
    out.writeByte(kBacklogWrite, m_writeBacklog);
    out.writeByte(kBacklogIncludeFont, m_backlogIncludeFont);
    out.writeString(kBacklogName, m_backlogName);
    writeStrings(out, kBacklogList, m_backlogList);
    writeIcons(out, kBacklogIcons, m_backlogIcons);
    writeGlyphs(out, kGlyphs, m_glyphs);
    writeKeyHandlers(out, kKeyHandlers, m_keyHandlers);
    // The events from kEventAutoModeIn to kEventBacklogOut take consecutive record numbers from
    // kFirstEventRecord. The direction-change event has its own record.
    for (int event = kEventAutoModeIn; event <= kEventBacklogOut; ++event)
        writeBlock(out, kFirstEventRecord + event, m_eventRecords[event]);
    writeBlock(out, kDirectionChangeRecord, m_eventRecords[kEventDirectionChange]);
    out.writeString(kLuaOnEnterFrame, m_luaOnEnterFrame);
    out.writeString(kLuaOnClickWaitIn, m_luaOnClickWaitIn);
    out.writeString(kLuaOnClickWaitOut, m_luaOnClickWaitOut);
    out.writeString(kLuaOnSave, m_luaSaveHandler);
    out.writeString(kLuaOnLoad, m_luaLoadHandler);
    // These are the recorded blocks that restoreSlot re-dispatches to rebuild layers, pages and
    // sound.
    m_saveData.writeReplayLists(out);
    out.writeObject(kVariables, CVariablesRecord(m_variables));
    // The layered ids are collected from the registry at save time. With no registry the list is
    // written empty.
    std::vector<std::string> layered;
    if (CMessageLayerRegistry* layers = messageLayers())
        for (const auto& [id, entry] : layers->entries())
            if (entry.layered) layered.push_back(id);
    writeStrings(out, kLayeredMessageLayers, layered);
    // Written last and only on request. A slot without it loads with an empty backlog.
    if (withBacklog) writeBacklogRecord(out);
}

// ---------------------------------------------------------------------------
// Reading

bool CVantrel::loadFile(const std::string& file) {
    // Returns true on failure: the file is unreadable or undecodable, the serializer refuses the
    // object, the slot is refused, or reading left the serializer damaged. The onLoad hook runs
    // only on success. An unknown kind applies nothing but still counts as success.
    std::string bytes;
    if (save_file::read(file, bytes)) return true;
    save_file::Contents contents;
    if (!save_file::decode(bytes, contents)) return true;
    CSerializer in;
    if (!in.loadView(contents.object)) return true;
    switch (contents.kind) {
        case save_file::kGlobal:
            applyGlobalData(in);
            break;
        case save_file::kSystem:
            applySystemData(in);
            break;
        case save_file::kSlot: {
            // Every record is read before anything changes: a damaged slot
            // is refused with the game as it was.
            auto slot = std::make_unique<CSlot>();
            if (!readSlot(in, *slot)) return true;
            restoreSlot(*slot, in);
            break;
        }
        default:
            break;
    }
    // A damaged global or system file may already have applied some of its values. It is still
    // reported as a failure and skips the hook.
    if (in.damaged()) return true;
    runLuaFileHook(m_luaLoadHandler, "onLoad", file);
    return false;
}

// The read blocks are replaced only when their record is read. The cached pointer into the old map
// is dropped so currentBlocks looks it up again.
void CVantrel::applyGlobalData(CSerializer& in) {
    ReadBlockMap blocks;
    if (readReadBlocks(in, kGlobalReadBlocks, blocks)) {
        m_readBlocks = std::move(blocks);
        m_cachedRead = nullptr;
        m_cachedFile.clear();
    }
    // takeGlobalChanged clears the flag, so loading does not make the next writeSystemData rewrite
    // the same data.
    readVariables(in, m_variables, kGlobalVariables);
    // The store now holds what the file holds.
    m_variables.takeGlobalChanged();
}

void CVantrel::applySystemData(CSerializer& in) {
    readVariables(in, m_variables, kSystemVariables);
    m_variables.takeSystemChanged();
}

namespace {
// A missing record leaves target unchanged. Any nonzero byte reads as true.
bool readBool(IFieldReader& in, uint32_t field, bool& target) {
    uint8_t value = 0;
    if (!in.readByte(field, value)) return false;
    target = value != 0;
    return true;
}
}  // namespace

// Missing records leave CSlot's defaults. Returns true only when the serializer is undamaged and
// the call stack is within kMaxCallDepth.
bool CVantrel::readSlot(CSerializer& in, CSlot& s) {
    using namespace slot;
    readBool(in, kAutoModeAllowed, s.autoModeAllowed);
    readIcons(in, kAutoModeIcons, s.autoModeIcons);
    readBool(in, kSkipAllowed, s.skipAllowed);
    CKeyConfig::KeyMap keys;
    if (readKeyMap(in, kKeyConfig, keys)) s.keys = std::move(keys);
    readStrings(in, kMacroFiles, s.macroFiles);
    CCaret caret;
    if (readCaret(in, kCaret, caret)) s.caret = std::move(caret);
    readCallStack(in, kCallStack, s.callStack);
    readBool(in, kRightClickAllowed, s.rightClickAllowed);
    in.readString(kRightClickFile, s.rightClickFile);
    readBool(in, kInRightClick, s.inRightClick);
    in.readInt(kRightClickNesting, s.rightClickNesting);
    in.readInt(kAutoSaveMode, s.autoSaveMode);
    int32_t value = 0;
    if (in.readInt(kDebugMode, value)) s.debugMode = value;
    if (in.readInt(kDebugLevel, value)) s.debugLevel = value;
    readBool(in, kStopsOnClick, s.stopsOnClick);
    readBool(in, kStopsAtStop, s.stopsAtStop);
    readStrings(in, kAutoModeChannels, s.autoModeChannels);
    readBool(in, kUnreadSkipAllowed, s.unreadSkipAllowed);
    in.readString(kCurrentMessageLayer, s.currentMessageLayer);
    readStrings(in, kMessageLayerHistory, s.messageLayerHistory);
    CFontProperty font;
    if (in.readObject(kDefaultFont, font)) s.defaultFont = font;
    for (int type = 0; type < 4; ++type)
        readTweenLists(in, kTweenListRecords[type], s.tweenLists[type]);
    readBool(in, kHideAllowed, s.hideAllowed);
    readStrings(in, kHideList, s.hideList);
    readBool(in, kBacklogAllowed, s.backlogAllowed);
    readBool(in, kBacklogWrite, s.backlogWrite);
    readBool(in, kBacklogIncludeFont, s.backlogIncludeFont);
    in.readString(kBacklogName, s.backlogName);
    readStrings(in, kBacklogList, s.backlogList);
    readIcons(in, kBacklogIcons, s.backlogIcons);
    readGlyphs(in, kGlyphs, s.glyphs);
    readKeyHandlers(in, kKeyHandlers, s.keyHandlers);
    for (int event = kEventAutoModeIn; event <= kEventBacklogOut; ++event)
        readBlock(in, kFirstEventRecord + event, s.eventRecords[event]);
    readBlock(in, kDirectionChangeRecord, s.eventRecords[kEventDirectionChange]);
    const uint32_t luaRecords[5] = {kLuaOnEnterFrame, kLuaOnClickWaitIn, kLuaOnClickWaitOut,
                                    kLuaOnSave, kLuaOnLoad};
    for (int i = 0; i < 5; ++i) in.readString(luaRecords[i], s.luaNames[i]);
    s.replay.readReplayLists(in);
    // The variables are checked here and read into the engine's store only
    // once the slot is applied.
    CVantrelVariables scratch(m_charset);
    CVariablesRecord variables(scratch);
    in.readObject(kVariables, variables);
    readStrings(in, kLayeredMessageLayers, s.layeredMessageLayers);
    s.backlog = readBacklogRecord(in);
    // A call stack deeper than any call can make is damage too.
    return !in.damaged() && s.callStack.size() <= kMaxCallDepth;
}

// Expects a slot already accepted by readSlot and the serializer it came from. The numbered steps
// must run in order, since later replays rely on state set by earlier ones.
void CVantrel::restoreSlot(CSlot& s, CSerializer& in) {
    // 1. A fresh engine: variables cleared, saveg.dat and system.dat read,
    // replay lists empty.
    if (initialise()) log(0, "%s", "起動スクリプトが見つかりません。");

    // 2. The engine records and the replay lists.
    m_autoModeAllowed = s.autoModeAllowed;
    m_autoModeIcons = std::move(s.autoModeIcons);
    m_skipAllowed = s.skipAllowed;
    if (s.keys) m_keyConfig.setKeys(std::move(*s.keys));
    m_macroFiles = std::move(s.macroFiles);
    // Without a caret in the slot, initialise()'s position stays.
    if (s.caret) m_caret = std::move(*s.caret);
    m_callStack = std::move(s.callStack);
    m_rightClickAllowed = s.rightClickAllowed;
    m_rightClickFile = std::move(s.rightClickFile);
    m_inRightClick = s.inRightClick;
    m_rightClickNesting = s.rightClickNesting;
    m_autoSaveMode = s.autoSaveMode;
    if (s.debugMode) CLogSink::instance().setDebugMode(*s.debugMode);
    if (s.debugLevel) CLogSink::instance().setDebugLevel(*s.debugLevel);
    m_autoModeStopsOnClick = s.stopsOnClick;
    m_autoModeStopsAtStop = s.stopsAtStop;
    m_autoModeChannels = std::move(s.autoModeChannels);
    m_unreadSkipAllowed = s.unreadSkipAllowed;
    // Copied because selecting layers during replay changes the current layer. The saved name is
    // selected again after the pages.
    const std::string current = s.currentMessageLayer;
    m_messageLayerHistory = std::move(s.messageLayerHistory);
    if (s.defaultFont) m_messages.defaultFont() = *s.defaultFont;
    for (int type = 0; type < 4; ++type)
        m_messages.tweenLists(type) = std::move(s.tweenLists[type]);
    m_hideAllowed = s.hideAllowed;
    m_hideList = std::move(s.hideList);
    m_backlogAllowed = s.backlogAllowed;
    m_writeBacklog = s.backlogWrite;
    m_backlogIncludeFont = s.backlogIncludeFont;
    m_backlogName = std::move(s.backlogName);
    m_backlogList = std::move(s.backlogList);
    m_backlogIcons = std::move(s.backlogIcons);
    m_glyphs = std::move(s.glyphs);
    m_keyHandlers = std::move(s.keyHandlers);
    for (int event = 0; event < kEventCount; ++event)
        m_eventRecords[event] = std::move(s.eventRecords[event]);
    m_luaOnEnterFrame = std::move(s.luaNames[0]);
    m_luaOnClickWaitIn = std::move(s.luaNames[1]);
    m_luaOnClickWaitOut = std::move(s.luaNames[2]);
    m_luaSaveHandler = std::move(s.luaNames[3]);
    m_luaLoadHandler = std::move(s.luaNames[4]);
    m_saveData = std::move(s.replay);

    // 3. The variables of the slot: every "g." and "s." value goes with the
    // old ones, 4. and comes back from its own file.
    m_variables.setCharacterSet(m_charset);
    CVariablesRecord variables(m_variables);
    // The same record is read again, this time into the engine's store. Each loadFile below then
    // overwrites the "g." and "s." values from its own file, and on success runs the onLoad hook
    // just restored from the slot, with that file's name.
    in.readObject(slot::kVariables, variables);
    loadFile(save_file::kGlobalFile);
    loadFile(save_file::kSystemFile);
    // 5.
    auto& dv = CDynamicVariables::instance();
    // The path variables are set again after the slot's variables replaced the store.
    m_variables.setSystemVariables(dv.getString("GameDataPath"), dv.getString("SaveDataPath"));
    // 6. The backlog.
    m_backlog = std::move(s.backlog);

    // 8. The scenarios of the call stack and of the position.
    for (CCaret& caret : m_callStack)
        if (!caret.file.empty()) m_scenarios.load(caret.file);
    // The scenarios are loaded up front. A failure is ignored here, and currentBlocks tries to
    // load the file again when the position is used.
    if (!m_caret.file.empty()) m_scenarios.load(m_caret.file);
    // The cache may still describe a file from before the restore.
    m_cachedFile.clear();
    m_cachedBlocks.reset();
    m_cachedRead = nullptr;

    // 9. Replay: no status change, nothing recorded, nothing written.
    setStatus(kRestoring);

    // 10. (7.) The layered message layers exist before anything is replayed.
    for (const std::string& id : s.layeredMessageLayers)
        selectMessageLayer(id, CMessageLayerRegistry::kLayered);

    // 11. Each page's font states; the last is the layer's current font.
    for (const auto& [id, fonts] : m_saveData.fontStates()) {
        // The stack is copied even when empty. Only layers with at least one font are selected and
        // given a current property.
        m_messages.fontStack(id) = fonts;
        if (fonts.empty()) continue;
        selectMessageLayer(id, CMessageLayerRegistry::kKeepLayering);
        setCurrentProperty(fonts.back().get());
    }

    // 12. The standing setting blocks, each on its own message layer.
    for (const auto& [id, block] : m_saveData.settingBlocks()) {
        selectMessageLayer(id, CMessageLayerRegistry::kKeepLayering);
        dispatch(block, true);
    }

    // 13. Each message layer's page, shown at once.
    const CSaveData::PageBlockMap pages = m_saveData.messageLayerBlocks();
    for (const auto& [id, blocks] : pages) {
        selectMessageLayer(id, CMessageLayerRegistry::kKeepLayering);
        for (const CScriptBlock& block : blocks) dispatch(block, true);
        // An empty tween list, then finishShow, puts the whole page on screen at once without
        // animation.
        if (CLinkableTextRenderer* text = currentText()) {
            text->showNew(TweenInfoList(), true);
            text->finishShow();
            text->layout();
        }
    }
    selectMessageLayer(current, CMessageLayerRegistry::kKeepLayering);
    // The variable is set to match the layer actually selected.
    m_variables.setString("s.current_message_layer", current);

    // 14. Every layer exists before any recorded property tag runs.
    const CSaveData::LayerBlockMap layers = m_saveData.layerBlocks();
    // This is the first of two passes. For ids "a" and "b", every lyc and video block of both runs
    // first, then all other blocks of "a" and "b".
    for (const auto& [id, blocks] : layers)
        for (const CScriptBlock& block : blocks)
            if (block.name() == "lyc" || block.name() == "video") dispatch(block, true);
    for (const auto& [id, blocks] : layers)
        for (const CScriptBlock& block : blocks)
            if (block.name() != "lyc" && block.name() != "video") dispatch(block, true);

    // 15. The glyphs stay hidden until a wait shows them.
    for (const auto& [id, glyph] : m_glyphs)
        for (const std::string* name : {&glyph.layer, &glyph.pageLayer})
            if (!name->empty()) setLayerVisible(*name, false);

    // 16., 17. Music, then the looping effects.
    if (m_saveData.musicFlag()) dispatch(m_saveData.musicBlock(), true);
    const CSaveData::SoundBlockMap sounds = m_saveData.soundBlocks();
    for (const auto& [channel, block] : sounds) dispatch(block, true);

    // 18.
    restoreStatus();
}

}  // namespace vantrel
