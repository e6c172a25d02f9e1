// The engine's key configuration, and the tags of input and engine events:
// key bindings, the mouse cursor, the right-click subroutine and the seton/
// delon handler records.
#include <initializer_list>

#include "base/ini.h"
#include "engine/vantrel.h"
#include "input/input.h"
#include "platform/virtual_key.h"
#include "script/explode.h"

namespace vantrel {

namespace {
const char* const kRoleMissing = "roleパラメータが必要です。";
constexpr int kKeyA = 'A';

// The name of an event tag without its "seton" or "delon".
std::string_view eventName(std::string_view tagName) {
    return tagName.size() > 5 ? tagName.substr(5) : std::string_view();
}
}  // namespace

CVantrel::CVantrelKeyConfig::CVantrelKeyConfig(CInput* input) : CKeyConfig(input) {
    bindDefaults();
}

void CVantrel::CVantrelKeyConfig::bindDefaults() {
    const int up = CInput::kWheelUp, down = CInput::kWheelDown;
    // Any key that ends hiding, auto mode (stopping on click) and command skip.
    const std::initializer_list<int> anyKey = {
        VK_LBUTTON, down,  VK_RETURN, VK_RBUTTON, VK_ESCAPE, VK_BACK,   VK_SPACE,
        up,         VK_UP, VK_DOWN,   kKeyA,      VK_SHIFT,  VK_CONTROL};
    const std::initializer_list<int> leave = {VK_RBUTTON, VK_ESCAPE, VK_BACK};
    auto bindAll = [this](int role, std::initializer_list<int> keys) {
        for (int k : keys) bind(role, k);
    };
    bindAll(kRoleAdvance, {VK_LBUTTON, down, VK_RETURN});
    bindAll(kRoleRightClick, {VK_RBUTTON, VK_ESCAPE});
    bindAll(kRoleLeaveRightClick, leave);
    bindAll(kRoleHide, {VK_SPACE, VK_BACK});
    bindAll(kRoleShow, anyKey);
    bindAll(kRoleBacklog, {up, VK_UP});
    bindAll(kRoleCloseBacklog, leave);
    bindAll(kRoleBacklogUp, {up, VK_UP});
    bindAll(kRoleBacklogDown, {down, VK_DOWN});
    bindAll(kRoleAutoModeOn, {kKeyA});
    bindAll(kRoleAutoModeOffByClick, anyKey);
    bindAll(kRoleAutoModeOff,
            {VK_RBUTTON, VK_ESCAPE, VK_BACK, VK_SPACE, up, VK_UP, kKeyA, VK_SHIFT, VK_CONTROL});
    bindAll(kRoleCommandSkipOn, {VK_SHIFT});
    bindAll(kRoleCommandSkipOff, anyKey);
    bindAll(kRoleControlSkip, {VK_CONTROL});
}

bool CVantrel::keyPressed(int key) {
    return m_keyConfig.input().decide(key);
}

void CVantrel::tagKeyConfig(CScriptBlock& block, bool) {
    if (!block.has("role")) {
        diagnosticError(block, kRoleMissing);
        return;
    }
    const int role = block.getInt("role");
    m_keyConfig.clear(role);
    if (!block.has("keys")) return;
    for (const std::string& key : splitCommas(block.get("keys")))
        if (!key.empty()) m_keyConfig.bind(role, decimalValue(key));
}

void CVantrel::tagMouse(CScriptBlock& block, bool) {
    if (block.has("left") && block.has("top"))
        m_keyConfig.input().setMousePosition(block.getInt("left"), block.getInt("top"));
}

void CVantrel::tagRClick(CScriptBlock& block, bool) {
    m_rightClickAllowed = block.get("allow") != "0";
    if (block.has("file")) m_rightClickFile = std::string(block.get("file"));
}

CScriptBlock* CVantrel::engineEventRecord(std::string_view event) {
    static const std::pair<const char*, EngineEvent> kSlots[] = {
        {"automodein", kEventAutoModeIn},
        {"automodeout", kEventAutoModeOut},
        {"commandskipin", kEventCommandSkipIn},
        {"commandskipout", kEventCommandSkipOut},
        {"controlskipin", kEventControlSkipIn},
        {"controlskipout", kEventControlSkipOut},
        {"hidein", kEventHideIn},
        {"hideout", kEventHideOut},
        {"backlogin", kEventBacklogIn},
        {"backlogout", kEventBacklogOut},
        {"dirchg", kEventDirectionChange},
    };
    for (const auto& [name, slot] : kSlots)
        if (event == name) return &m_eventRecords[slot];
    return nullptr;
}

void CVantrel::tagSetOn(CScriptBlock& block, bool replay) {
    CScriptBlock record = block;
    // A label alone refers to the file that set the handler, not to the file
    // that happens to run when it fires. A record with neither file nor label
    // keeps that form: it runs its handler tag and returns to where the
    // engine was.
    if (!record.has("file") && record.has("label")) record.set("file", m_caret.file);
    const std::string_view event = eventName(record.name());
    if (event == "push") {
        m_keyHandlers[record.getInt("key")] = std::move(record);
    } else if (CScriptBlock* slot = engineEventRecord(event)) {
        *slot = std::move(record);
    } else if (event == "soundfinish") {
        // Sound: without `id` the record is attached to the current music,
        // with `id` to the sound of that effect channel if it has one; it is
        // fired through fireHandlerRecordWhenPossible when the sound ends.
    } else if (const int kind = layerEventKind(event); kind >= 0) {
        setOnLayer(kind, record, replay);
    }
}

void CVantrel::tagDelOn(CScriptBlock& block, bool replay) {
    const std::string_view event = eventName(block.name());
    if (event == "push") {
        m_keyHandlers.erase(block.getInt("key"));
    } else if (CScriptBlock* slot = engineEventRecord(event)) {
        *slot = CScriptBlock();
    } else if (event == "soundfinish") {
        // Sound: the finish record of the current music (without `id`) or of
        // the effect channel's sound is removed here.
    } else if (const int kind = layerEventKind(event); kind >= 0) {
        delOnLayer(kind, block, replay);
    }
}

}  // namespace vantrel
