#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace vantrel {

class CInput;

// Where the input object reads the keyboard, the mouse buttons and the
// cursor: the main window's SDL state, a played-back input script, or a
// test's own source. Every code is a Windows virtual-key code.
class IInputSource {
  public:
    virtual ~IInputSource() = default;
    // Called at the start of every update, before the keys are read. A source
    // that plays input back applies the events due in this frame here.
    virtual void beginUpdate(CInput& input) { (void)input; }
    // Keys and mouse buttons held now (codes 1, 2 and 4 are the buttons).
    virtual void keys(std::bitset<256>& down) = 0;
    // The window has the input focus.
    virtual bool hasFocus() = 0;
    // Cursor position in client coordinates (it may lie outside the client area).
    virtual void cursor(int& x, int& y) = 0;
    virtual void clientSize(int& width, int& height) = 0;
    // The primary and secondary buttons are exchanged by the user's settings
    // and the source reports them unexchanged.
    virtual bool buttonsSwapped() { return false; }
    // Moves the cursor to a client position.
    virtual void moveCursor(int x, int y) = 0;
};

// A source without devices: nothing is held, the window counts as focused,
// and the cursor stays where it was last moved. Used where there is no
// window (headless runs without an input script).
class CIdleInputSource : public IInputSource {
  public:
    CIdleInputSource(int width = 0, int height = 0) : m_width(width), m_height(height) {}
    void keys(std::bitset<256>& down) override { down.reset(); }
    bool hasFocus() override { return true; }
    void cursor(int& x, int& y) override {
        x = m_x;
        y = m_y;
    }
    void clientSize(int& width, int& height) override {
        width = m_width;
        height = m_height;
    }
    void moveCursor(int x, int y) override {
        m_x = x;
        m_y = y;
    }

  private:
    int m_width, m_height;
    int m_x = 0, m_y = 0;
};

// Keyboard and mouse as per-frame key states. One process-wide instance
// serves the main window; tests may make their own with their own source.
//
// Each of the 256 virtual-key codes is in one of five states, advanced once
// per frame by update(). The codes 136 and 137 are the wheel (one step up,
// one step down): a wheel step sets the state to pressed, update leaves them
// alone, and the pressed/down/push queries that answer true for them reset
// them, so one step is seen by exactly one query.
class CInput {
  public:
    enum KeyState : uint8_t {
        kUp = 0,
        kPressed = 1,   // went down in this frame
        kHeld = 2,      // down since an earlier frame
        kRepeat = 3,    // down for longer than the repeat delay
        kReleased = 4,  // went up in this frame
    };
    static constexpr int kKeyCount = 256;
    static constexpr uint32_t kRepeatDelay = 500;  // ms
    static constexpr int kWheelUp = 136;
    static constexpr int kWheelDown = 137;

    static CInput& instance();
    static void destroy();

    // Without a source the input object reads an idle source.
    CInput();
    explicit CInput(std::unique_ptr<IInputSource> source);
    ~CInput();

    void setSource(std::unique_ptr<IInputSource> source);
    IInputSource& source() { return *m_source; }

    // Advances every key state but the wheel codes; `time` is the frame time
    // in ms. The mouse position is read again at its next use.
    void update(uint32_t time);
    // Lets the source deliver what it has for this frame without advancing
    // any key state (while the engine samples no input, a played-back
    // script's messages still reach the window).
    void pollSource() { m_source->beginUpdate(*this); }
    // One wheel step (from the window's wheel message).
    void wheel(bool up);

    // Queries by virtual-key code. All are false while the window has no input
    // focus; the mouse buttons (1, 2) also while the cursor is outside the
    // client area (its edges count as inside).
    bool released(int code);  // went up in this frame
    bool decide(int code);    // went down in this frame
    bool down(int code);      // is down
    bool push(int code);      // went down in this frame, or repeats

    // Cursor position in game-screen and in client coordinates, sampled at
    // most once per frame.
    int mouseX();
    int mouseY();
    int clientMouseX();
    int clientMouseY();
    // Moves the cursor to a game-screen position.
    void setMousePosition(int x, int y);

    // Client-to-game mapping of the display stage's layout: game = (client -
    // offset) * scale, rounded to the nearest pixel.
    void setMapping(float scale, float offsetX, float offsetY);
    float scale() const { return m_scale; }
    // The client position of a game-screen position, as setMousePosition moves to.
    void clientFromGame(int x, int y, int& clientX, int& clientY) const;

    KeyState state(int code) const;
    uint32_t pressTime(int code) const;

  private:
    // The state slot a query for `code` reads: the mouse buttons follow the
    // swap setting. -1 when the query must answer false.
    int queryIndex(int code);
    // Answers `accepted` for a state and consumes a wheel step that answered true.
    bool query(int code, bool (*accepted)(KeyState));
    void sampleMouse();
    void mapMouse();

    std::unique_ptr<IInputSource> m_source;
    std::array<KeyState, kKeyCount> m_states{};
    std::array<uint32_t, kKeyCount> m_pressTimes{};
    bool m_mouseSampled = false;
    int m_clientX = 0, m_clientY = 0;
    int m_gameX = 0, m_gameY = 0;
    float m_scale = 1.0f;
    float m_offsetX = 0.0f, m_offsetY = 0.0f;
};

}  // namespace vantrel
