#pragma once

#include <cstdint>
#include <deque>

namespace vantrel {

class CWindow;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Window messages. The SDL event pump turns SDL events into these, so window
// code and message hooks see the same messages and parameters everywhere.
enum : uint32_t {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,   // wParam SIZE_*, lParam client width | height << 16
    WM_PAINT = 0x000F,  // the window's picture was lost (uncovered, shown again)
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,     // wParam exit code
    WM_KEYDOWN = 0x0100,  // wParam virtual key; lParam bit 29 Alt held, bit 30 repeat
    WM_KEYUP = 0x0101,
    // A typed character: wParam its Unicode code point (text input, and the
    // control characters 8 Backspace, 9 Tab, 13 Enter and 27 Escape that
    // accompany those keys' WM_KEYDOWN).
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,  // key pressed with Alt held (and F10)
    WM_SYSKEYUP = 0x0105,
    // Input-method composition (see CImeContext for the strings): a
    // composition starts, changes (lParam GCS_COMPSTR) or ends. The committed
    // text arrives as WM_CHAR messages.
    WM_IME_STARTCOMPOSITION = 0x010D,
    WM_IME_ENDCOMPOSITION = 0x010E,
    WM_IME_COMPOSITION = 0x010F,
    WM_MOUSEMOVE = 0x0200,  // lParam x | y << 16 (client coordinates)
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,  // wParam high word: signed delta, 120 per notch
    WM_SIZING = 0x0214,      // wParam edge (WMSZ_*), lParam WindowRect* to adjust
    // Input-method state: wParam IMN_* (the candidate list opened, changed or
    // closed; the open status changed).
    WM_IME_NOTIFY = 0x0282,
};

enum : LPARAM { GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800 };
enum : WPARAM {
    IMN_CHANGECANDIDATE = 0x0003,
    IMN_CLOSECANDIDATE = 0x0004,
    IMN_OPENCANDIDATE = 0x0005,
    IMN_SETOPENSTATUS = 0x0008,
};

enum : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

constexpr LPARAM kAltDownBit = LPARAM(1) << 29;
constexpr LPARAM kRepeatBit = LPARAM(1) << 30;
constexpr int kWheelDelta = 120;

inline LPARAM makeLParam(int low, int high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) |
                               ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
inline int lowWord(uintptr_t v) {
    return static_cast<int>(v & 0xFFFF);
}
inline int highWord(uintptr_t v) {
    return static_cast<int>((v >> 16) & 0xFFFF);
}
inline int wheelDelta(WPARAM w) {
    return static_cast<int16_t>(highWord(w));
}

struct Message {
    CWindow* window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages posted for later handling by the message loop, in order.
class CMessageQueue {
  public:
    static CMessageQueue& instance();

    void post(CWindow* window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
    void postQuit(int exitCode) { post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }
    bool empty() const { return m_messages.empty(); }
    Message take();
    // Drops the messages of a window that goes away.
    void discard(CWindow* window);
    void clear() { m_messages.clear(); }

  private:
    std::deque<Message> m_messages;
};

inline void postMessage(CWindow* window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) {
    CMessageQueue::instance().post(window, message, wParam, lParam);
}
inline void postQuitMessage(int exitCode) {
    CMessageQueue::instance().postQuit(exitCode);
}

}  // namespace vantrel
