#pragma once

struct SDL_Window;

namespace vantrel::test {

// Resizes the window's X window from a second X connection, as a window
// manager would when the user drags the frame. False when it cannot.
bool resizeFromOutside(SDL_Window* window, int width, int height);

}  // namespace vantrel::test
