#pragma once

#include <map>
#include <set>

namespace vantrel {

class CInput;

// The engine's key roles: what a key does in the frame update.
enum KeyRole : int {
    kRoleAdvance = 0,            // end a click wait, finish a transition, skip a video
    kRoleRightClick = 1,         // open the right-click subroutine; stop a video (skip mode 2)
    kRoleLeaveRightClick = 2,    // leave the right-click subroutine
    kRoleHide = 3,               // hide the message layers
    kRoleShow = 4,               // show the message layers again
    kRoleBacklog = 5,            // open the backlog
    kRoleCloseBacklog = 6,       // close the backlog
    kRoleBacklogUp = 7,          // backlog navigation upwards
    kRoleBacklogDown = 8,        // backlog navigation downwards
    kRoleAutoModeOn = 9,         // switch auto mode on
    kRoleAutoModeOffClick = 10,  // switch auto mode off when it stops on click
    kRoleAutoModeOff = 11,       // switch auto mode off otherwise
    kRoleCommandSkipOn = 12,     // switch command skip on
    kRoleCommandSkipOff = 13,    // switch command skip off
    kRoleControlSkip = 14,       // control skip while held
};

// Binds key roles to virtual-key codes. The wheel codes (136 up, 137 down)
// are kept as two flags per role beside the role's key set.
class CKeyConfig {
  public:
    using KeyMap = std::map<int, std::set<int>>;

    // Without an input object the process-wide one is used at each query.
    explicit CKeyConfig(CInput* input = nullptr) : m_input(input) {}
    virtual ~CKeyConfig() = default;

    void bind(int role, int key);
    // Removes every key and both wheel flags of the role.
    void clear(int role);

    // A bound wheel step or key went down in this frame (a wheel step that
    // answers is consumed).
    bool pressed(int role);
    // A bound wheel step is pending or a bound key is down.
    bool held(int role);

    // The role-to-keys map without the wheel flags (what a save slot keeps).
    const KeyMap& keys() const { return m_keys; }
    // Replaces the whole role-to-keys map; the wheel flags stay as they are.
    void setKeys(KeyMap keys) { m_keys = std::move(keys); }
    bool wheelUpBound(int role) const;
    bool wheelDownBound(int role) const;

  protected:
    CInput& input();

    CInput* m_input;
    KeyMap m_keys;
    std::map<int, bool> m_wheelUp;
    std::map<int, bool> m_wheelDown;
};

// The engine's key configuration: the default bindings of every role, set
// once when it is made.
class CVantrelKeyConfig : public CKeyConfig {
  public:
    explicit CVantrelKeyConfig(CInput* input = nullptr);
    // Binds the defaults on top of what is bound.
    void bindDefaults();
};

}  // namespace vantrel
