#pragma once

// The records of a save slot that hold the engine's own state, and the
// saved forms of the engine objects among them (script position, glyph and
// indicator settings, key configuration, handler records, display-tween
// lists).

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/vantrel.h"
#include "file/serializable.h"

namespace vantrel {

namespace slot {

// Record numbers of a save slot (10, 21, 22, 23, 27, 32, 54 and 55 are not
// used).
enum Record : uint32_t {
    kAutoModeAllowed = 1,
    kSkipAllowed = 2,
    kCaret = 3,
    kCallStack = 4,
    kAutoSaveMode = 5,
    kRightClickAllowed = 6,
    kInRightClick = 7,
    kRightClickNesting = 8,
    kDebugMode = 9,
    kCurrentMessageLayer = 11,
    kMessageLayerHistory = 12,
    kTweensIn = 13,
    kTweensOut = 14,
    kHideAllowed = 15,
    kHideList = 16,
    kBacklogAllowed = 17,
    kGlyphs = 18,
    kAutoModeIcons = 19,
    kBacklogIcons = 20,
    kVariables = 30,
    kBacklog = 31,
    kDirectionChangeRecord = 33,
    kLuaOnEnterFrame = 34,
    kAutoModeChannels = 35,
    kMacroFiles = 36,
    kBacklogList = 37,
    kLuaOnClickWaitIn = 38,
    kDebugLevel = 39,
    kFirstEventRecord = 40,  // 40-49: automodein ... backlogout
    kLuaOnClickWaitOut = 50,
    kRightClickFile = 51,
    kBacklogWrite = 52,
    kKeyHandlers = 56,
    kStopsOnClick = 57,
    kStopsAtStop = 58,
    kTweensShow = 59,
    kTweensHide = 60,
    kBacklogIncludeFont = 61,
    kBacklogName = 62,
    kDefaultFont = 63,
    kLayeredMessageLayers = 64,
    kKeyConfig = 65,
    kUnreadSkipAllowed = 68,
    kLuaOnSave = 69,
    kLuaOnLoad = 70,
};

// The display-tween list records in the order of the list types in, out,
// show and hide.
constexpr uint32_t kTweenListRecords[4] = {kTweensIn, kTweensOut, kTweensShow, kTweensHide};

// The saved forms.
void writeCaret(IFieldWriter& out, uint32_t field, const CVantrel::CCaret& caret);
bool readCaret(IFieldReader& in, uint32_t field, CVantrel::CCaret& caret);
void writeCallStack(IFieldWriter& out, uint32_t field, const std::deque<CVantrel::CCaret>& stack);
bool readCallStack(IFieldReader& in, uint32_t field, std::deque<CVantrel::CCaret>& stack);
void writeGlyphs(IFieldWriter& out, uint32_t field,
                 const std::map<std::string, CVantrel::CGlyphInfo>& glyphs);
bool readGlyphs(IFieldReader& in, uint32_t field,
                std::map<std::string, CVantrel::CGlyphInfo>& glyphs);
void writeIcons(IFieldWriter& out, uint32_t field,
                const std::map<std::string, CVantrel::CIconInfo>& icons);
bool readIcons(IFieldReader& in, uint32_t field, std::map<std::string, CVantrel::CIconInfo>& icons);
void writeKeyMap(IFieldWriter& out, uint32_t field, const CKeyConfig::KeyMap& keys);
bool readKeyMap(IFieldReader& in, uint32_t field, CKeyConfig::KeyMap& keys);
void writeKeyHandlers(IFieldWriter& out, uint32_t field, const std::map<int, CScriptBlock>& keys);
bool readKeyHandlers(IFieldReader& in, uint32_t field, std::map<int, CScriptBlock>& keys);
void writeTweenLists(IFieldWriter& out, uint32_t field,
                     const CMessageLayerState::TweenListMap& lists);
bool readTweenLists(IFieldReader& in, uint32_t field, CMessageLayerState::TweenListMap& lists);

}  // namespace slot

}  // namespace vantrel
