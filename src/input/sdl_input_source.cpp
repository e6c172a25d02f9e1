/*
 * Reads one frame's input from an SDL window. keys fills a 256-bit set with virtual-key codes from
 * SDL's keyboard state and adds the three pointer buttons. The other methods report the window's
 * focus, the pointer's position relative to the window and the window's size, and warp the
 * pointer. Each window query gives zeros, false or nothing when the window pointer is null.
 */
#include "input/sdl_input_source.h"

#include <SDL.h>

#include "platform/virtual_key.h"

namespace vantrel {

void CSdlInputSource::keys(std::bitset<256>& down) {
    down.reset();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int sc = 0; sc < count; ++sc) {
        if (!state[sc]) continue;
        int vk = virtualKeyFromSdl(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
        // Only codes 1 to 255 fit in the set, so zero and larger codes are dropped.
        if (vk > 0 && vk < 256) down.set(static_cast<size_t>(vk));
    }
    // The pointer's buttons wherever the pointer is, as the keyboard keys: the
    // client-area rule is applied by the queries.
    Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
    if (buttons & SDL_BUTTON_LMASK) down.set(VK_LBUTTON);
    if (buttons & SDL_BUTTON_RMASK) down.set(VK_RBUTTON);
    if (buttons & SDL_BUTTON_MMASK) down.set(VK_MBUTTON);
}

bool CSdlInputSource::hasFocus() {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void CSdlInputSource::cursor(int& x, int& y) {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (m_window) SDL_GetWindowPosition(m_window, &wx, &wy);
    // Global position minus window position: a pointer at 500,300 with the window at 100,50 gives
    // 400,250.
    x = gx - wx;
    y = gy - wy;
}

void CSdlInputSource::clientSize(int& width, int& height) {
    width = height = 0;
    if (m_window) SDL_GetWindowSize(m_window, &width, &height);
}

void CSdlInputSource::moveCursor(int x, int y) {
    if (m_window) SDL_WarpMouseInWindow(m_window, x, y);
}

}  // namespace vantrel
