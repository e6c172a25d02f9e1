/*
 * Answers role queries by asking the input object about each key bound to a role. The wheel codes
 * are kept as separate per-role flags and are queried first, through input queries that consume a
 * wheel step that answers.
 */
#include "input/key_config.h"

#include "input/input.h"

namespace vantrel {

CInput& CKeyConfig::input() {
    // Resolved at every call, so a config still reaches the current process-wide object after it
    // was destroyed and rebuilt.
    return m_input ? *m_input : CInput::instance();
}

// Keys form a set, so binding the same key twice adds nothing.
void CKeyConfig::bind(int role, int key) {
    if (key == CInput::kWheelUp)
        m_wheelUp[role] = true;
    else if (key == CInput::kWheelDown)
        m_wheelDown[role] = true;
    else
        m_keys[role].insert(key);
}

// Keeps the role's entry with an empty set rather than erasing it, so keys() still lists the role.
void CKeyConfig::clear(int role) {
    m_keys[role].clear();
    m_wheelUp[role] = false;
    m_wheelDown[role] = false;
}

bool CKeyConfig::wheelUpBound(int role) const {
    auto it = m_wheelUp.find(role);
    return it != m_wheelUp.end() && it->second;
}

bool CKeyConfig::wheelDownBound(int role) const {
    auto it = m_wheelDown.find(role);
    return it != m_wheelDown.end() && it->second;
}

bool CKeyConfig::pressed(int role) {
    CInput& in = input();
    // decide consumes a wheel step that answers, so one step satisfies one query across all roles.
    // Keys are then tried in ascending code order, and the first that went down ends the search.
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
    // down also consumes a pending wheel step, so held uses up the step just as pressed does.
    if (wheelUpBound(role) && in.down(CInput::kWheelUp)) return true;
    if (wheelDownBound(role) && in.down(CInput::kWheelDown)) return true;
    auto it = m_keys.find(role);
    if (it == m_keys.end()) return false;
    for (int key : it->second)
        if (in.down(key)) return true;
    return false;
}

}  // namespace vantrel
