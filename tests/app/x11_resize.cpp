/*
 * The SDL window's X window is resized through a separate Xlib connection, so the change reaches
 * SDL from outside. The result is false when the window is not on X11 or no display opens.
 */
#include "x11_resize.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace vantrel::test {

bool resizeFromOutside(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* other = XOpenDisplay(nullptr);
    if (!other) return false;
    XResizeWindow(other, info.info.x11.window, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XSync(other, False);
    XCloseDisplay(other);
    return true;
}

}  // namespace vantrel::test
