#pragma once

#include "input/input.h"

struct SDL_Window;

namespace vantrel {

// Input of an SDL window: SDL's keyboard state (SDL keys mapped to virtual-key
// codes), the pointer's buttons and position as the display reports them, and
// the window's input focus. Read once per frame by CInput::update.
//
// The buttons need no exchange for left-handed settings: the X server applies
// its pointer mapping before SDL sees a button, so the primary button always
// arrives as SDL's left button.
class CSdlInputSource : public IInputSource {
  public:
    explicit CSdlInputSource(SDL_Window* window) : m_window(window) {}

    void keys(std::bitset<256>& down) override;
    bool hasFocus() override;
    void cursor(int& x, int& y) override;
    void clientSize(int& width, int& height) override;
    void moveCursor(int x, int y) override;

  private:
    SDL_Window* m_window;
};

}  // namespace vantrel
