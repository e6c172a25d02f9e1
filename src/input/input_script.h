#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/input.h"

namespace vantrel {

class CWindow;

// Input played back from a text file (the -input option), for tests and
// demos. One event per line, "FRAME EVENT ARGS"; frames count from 1, the
// first frame of the run. Events:
//   move X Y      cursor to a game-screen position
//   down CODE     virtual key (1 and 2 are the mouse buttons) goes down
//   up CODE       ... goes up
//   click X Y     move there; left button down in that frame, up in the next
//   rclick X Y    the same with the right button
//   wheel up|down one wheel step
//   text STRING   STRING (the rest of the line, UTF-8) is typed and committed
//   edit STRING CURSOR
//                 the input method's composition becomes STRING (the words
//                 before the last) with its cursor at character CURSOR; an
//                 empty STRING ends the composition
//   quit          the window is closed
// Keys, clicks and the cursor also reach the window as key and mouse
// messages, as the devices' own do, and text as WM_CHAR messages.
// Empty lines and lines starting with '#' are skipped.
class CInputScript {
  public:
    struct Event {
        enum Kind { Move, Down, Up, Click, RightClick, WheelUp, WheelDown, Text, Edit, Quit };
        uint64_t frame = 0;
        Kind kind = Move;
        int a = 0, b = 0;  // X and Y, the key code, or the composition cursor
        std::string text;  // of Text and Edit
    };

    // Reads the lines of `text`; every bad line is skipped with a message in
    // `problems` naming `name` and the line number. Events stay in frame order
    // (lines of the same frame in file order).
    void parse(const std::string& text, const std::string& name,
               std::vector<std::string>& problems);
    // Reads a file; true when it cannot be read.
    bool load(const std::string& path, std::vector<std::string>& problems);

    const std::vector<Event>& events() const { return m_events; }

  private:
    std::vector<Event> m_events;
};

// Input source that plays an input script back. At each update it applies
// every event of the current frame and of earlier frames not yet applied (a
// frame whose input was not sampled passes its events on). The window is
// always focused; the cursor and the keys are those of the script.
class CScriptedInputSource : public IInputSource {
  public:
    // `window` receives the close of "quit" and gives the client size;
    // `currentFrame` tells the number of the frame being run.
    CScriptedInputSource(CInputScript script, CWindow* window,
                         std::function<uint64_t()> currentFrame);

    void beginUpdate(CInput& input) override;
    void keys(std::bitset<256>& down) override { down = m_down; }
    bool hasFocus() override { return true; }
    void cursor(int& x, int& y) override {
        x = m_x;
        y = m_y;
    }
    void clientSize(int& width, int& height) override;
    void moveCursor(int x, int y) override {
        m_x = x;
        m_y = y;
    }

    // Every event has been applied.
    bool finished() const { return m_next >= m_script.events().size() && m_releaseNext.none(); }

  private:
    CInputScript m_script;
    CWindow* m_window;
    std::function<uint64_t()> m_currentFrame;
    size_t m_next = 0;
    std::bitset<256> m_down;
    std::bitset<256> m_releaseNext;  // buttons of clicks, released at the next update
    // Posts a message to the window (when there is one).
    void post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The key message of a key going down or up (with its control character).
    void postKey(int code, bool down);
    int m_x = 0, m_y = 0;
};

}  // namespace vantrel
