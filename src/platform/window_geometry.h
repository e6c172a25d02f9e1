#pragma once

#include <cstdint>

namespace vantrel {

// Window style bits, with the values the game settings and scripts know.
enum : uint32_t {
    WS_OVERLAPPED = 0x00000000,
    WS_POPUP = 0x80000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_CAPTION = 0x00C00000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_MAXIMIZEBOX = 0x00010000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
};

// Value of `left` or `top` that asks for centring on the desktop.
constexpr int kCenterPosition = 0x7FFFFFFF;

// Style of the main window from FRAMELESS and RESIZABLE; WS_CLIPCHILDREN is always added.
uint32_t mainWindowStyle(bool frameless, bool resizable);

struct WindowRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

// Largest client size with the aspect ratio of clientWidth x clientHeight that
// fits the desktop minus the frame overhead, and where to put it.
struct FittedPlacement {
    int left, top, width, height;
};
FittedPlacement fitToDesktop(int clientWidth, int clientHeight, int desktopWidth, int desktopHeight,
                             int frameWidth, int frameHeight);

// Edge being dragged while the user resizes a window.
enum SizingEdge : int {
    WMSZ_LEFT = 1,
    WMSZ_RIGHT = 2,
    WMSZ_TOP = 3,
    WMSZ_TOPLEFT = 4,
    WMSZ_TOPRIGHT = 5,
    WMSZ_BOTTOM = 6,
    WMSZ_BOTTOMLEFT = 7,
    WMSZ_BOTTOMRIGHT = 8,
};

// Keeps the client aspect ratio while the user drags `edge`: adjusts the
// proposed outer rectangle against the current one. `heightDriven` carries
// whether the previous step followed the height, and is updated.
void applyFixedAspect(int edge, const WindowRect& current, WindowRect& proposed, int frameWidth,
                      int frameHeight, float aspect, bool& heightDriven);

}  // namespace vantrel
