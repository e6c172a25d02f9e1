#pragma once

namespace vantrel {

// What the engine asks of the keyboard and mouse each frame: whether a key
// role (advance, hide, backlog, auto mode, skip, ...) was pressed in this
// frame or is held, and whether one virtual key was pressed in this frame.
// The input object with the key configuration answers these; until it is
// attached, nothing is ever pressed.
class IKeyRoles {
  public:
    virtual ~IKeyRoles() = default;
    virtual bool rolePressed(int role) = 0;
    virtual bool roleHeld(int role) = 0;
    virtual bool keyPressed(int virtualKey) = 0;
};

// No keyboard and no mouse: every query answers false.
class CNoKeyRoles : public IKeyRoles {
  public:
    bool rolePressed(int) override { return false; }
    bool roleHeld(int) override { return false; }
    bool keyPressed(int) override { return false; }
};

}  // namespace vantrel
