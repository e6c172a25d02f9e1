#pragma once

#include <map>
#include <set>

namespace vantrel {

class CInput;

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

    // The input object the queries go to.
    CInput& input();

  protected:
    CInput* m_input;
    KeyMap m_keys;
    std::map<int, bool> m_wheelUp;
    std::map<int, bool> m_wheelDown;
};

}  // namespace vantrel
