#include "updater/sdl_dialogs.h"

#include <SDL.h>

#include <cstdlib>

namespace vantrel {

namespace {
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
}  // namespace

bool CSdlDialogs::askYesNo(const std::string& caption, const std::string& text) {
    if (hasDisplay()) {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        };
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.title = caption.c_str();
        box.message = text.c_str();
        box.numbuttons = 2;
        box.buttons = buttons;
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed == 1;
    }
    return m_terminal.askYesNo(caption, text);
}

void CSdlDialogs::showMessage(const std::string& caption, const std::string& text) {
    if (hasDisplay() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(),
                                                 text.c_str(), nullptr) == 0) {
        return;
    }
    m_terminal.showMessage(caption, text);
}

}  // namespace vantrel
