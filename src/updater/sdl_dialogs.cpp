#include "updater/sdl_dialogs.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>

namespace vantrel {

namespace {
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// SDL is loaded only when a box is to be shown on a display, so that runs
// without one (and every run that asks nothing) start without it.
using ShowMessageBox = int (*)(const SDL_MessageBoxData*, int*);

ShowMessageBox loadShowMessageBox() {
    static ShowMessageBox function = [] {
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return ShowMessageBox(nullptr);
        return reinterpret_cast<ShowMessageBox>(::dlsym(library, "SDL_ShowMessageBox"));
    }();
    return function;
}

// Shows a box with the buttons; the id of the one pressed, or -1 when no box
// could be shown.
int showBox(const std::string& caption, const std::string& text,
            const SDL_MessageBoxButtonData* buttons, int count) {
    if (!hasDisplay()) return -1;
    ShowMessageBox show = loadShowMessageBox();
    if (show == nullptr) return -1;
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = count;
    box.buttons = buttons;
    int pressed = -1;
    if (show(&box, &pressed) != 0) return -1;
    return pressed < 0 ? 0 : pressed;
}
}  // namespace

bool CSdlDialogs::askYesNo(const std::string& caption, const std::string& text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    int pressed = showBox(caption, text, buttons, 2);
    if (pressed >= 0) return pressed == 1;
    return m_terminal.askYesNo(caption, text);
}

void CSdlDialogs::showMessage(const std::string& caption, const std::string& text) {
    const SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}};
    if (showBox(caption, text, ok, 1) >= 0) return;
    m_terminal.showMessage(caption, text);
}

}  // namespace vantrel
