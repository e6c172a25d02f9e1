/*
 * Keeps, per key role, a set of virtual-key codes and two wheel flags, and answers role queries by
 * asking the input object about each bound key or wheel direction. CVantrelKeyConfig fills in the
 * defaults at construction. Several roles share keys, so one press can answer more than one role.
 */
#include "core/key_config.h"

#include <initializer_list>

#include "core/input.h"
#include "core/virtual_key.h"

namespace vantrel {

namespace {
// Letter keys use their upper-case ASCII code as their virtual-key code.
constexpr int kA = 'A';
}

CInput& CKeyConfig::input() {
    // Chosen at each call, so the process-wide input object is looked up only when none was given.
    return m_input ? *m_input : CInput::instance();
}

void CKeyConfig::bind(int role, int key) {
    // A key bound twice stays once in the set.
    if (key == CInput::kWheelUp)
        m_wheelUp[role] = true;
    else if (key == CInput::kWheelDown)
        m_wheelDown[role] = true;
    else
        m_keys[role].insert(key);
}

void CKeyConfig::clear(int role) {
    m_keys[role].clear();
    m_wheelUp[role] = false;
    m_wheelDown[role] = false;
}

bool CKeyConfig::wheelUpBound(int role) const {
    // find rather than [] keeps the const query from adding entries.
    auto it = m_wheelUp.find(role);
    return it != m_wheelUp.end() && it->second;
}

bool CKeyConfig::wheelDownBound(int role) const {
    auto it = m_wheelDown.find(role);
    return it != m_wheelDown.end() && it->second;
}

bool CKeyConfig::pressed(int role) {
    CInput& in = input();
    // The wheel flags are asked first, and decide is called only for a bound direction. The key
    // loop stops at the first key that answers.
    if (wheelUpBound(role) && in.decide(CInput::kWheelUp)) return true;
    if (wheelDownBound(role) && in.decide(CInput::kWheelDown)) return true;
    auto it = m_keys.find(role);
    if (it == m_keys.end()) return false;
    for (int key : it->second)
        if (in.decide(key)) return true;
    return false;
}

bool CKeyConfig::held(int role) {
    CInput& in = input();
    if (wheelUpBound(role) && in.down(CInput::kWheelUp)) return true;
    if (wheelDownBound(role) && in.down(CInput::kWheelDown)) return true;
    auto it = m_keys.find(role);
    if (it == m_keys.end()) return false;
    for (int key : it->second)
        if (in.down(key)) return true;
    return false;
}

CVantrelKeyConfig::CVantrelKeyConfig(CInput* input) : CKeyConfig(input) {
    bindDefaults();
}

void CVantrelKeyConfig::bindDefaults() {
    const int up = CInput::kWheelUp, down = CInput::kWheelDown;
    // Show, auto mode off on click and command skip off end on any of these keys or either wheel
    // step.
    const std::initializer_list<int> anyKey = {
        VK_LBUTTON, down,  VK_RETURN, VK_RBUTTON, VK_ESCAPE, VK_BACK,   VK_SPACE,
        up,         VK_UP, VK_DOWN,   kA,         VK_SHIFT,  VK_CONTROL};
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
    bindAll(kRoleAutoModeOn, {kA});
    bindAll(kRoleAutoModeOffClick, anyKey);
    bindAll(kRoleAutoModeOff,
            {VK_RBUTTON, VK_ESCAPE, VK_BACK, VK_SPACE, up, VK_UP, kA, VK_SHIFT, VK_CONTROL});
    bindAll(kRoleCommandSkipOn, {VK_SHIFT});
    bindAll(kRoleCommandSkipOff, anyKey);
    bindAll(kRoleControlSkip, {VK_CONTROL});
}

}  // namespace vantrel
