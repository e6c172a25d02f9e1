#pragma once

#include <cstdint>

namespace vantrel {

// Virtual-key codes that scripts, key configuration and Lua see.
enum : int {
    VK_LBUTTON = 1,
    VK_RBUTTON = 2,
    VK_MBUTTON = 4,
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,  // Alt
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F4 = 115,
    VK_F10 = 121,
    VK_F12 = 123,
};

// Virtual-key code of an SDL key code (SDL_Keycode); 0 for keys without one.
// Letters 65-90, digits 48-57, F1-F12 112-123, arrows, Enter, Esc, Space,
// Backspace, Tab, Home, End, Delete, and both keys of Shift, Ctrl and Alt.
int virtualKeyFromSdl(int32_t sdlKeycode);

}  // namespace vantrel
