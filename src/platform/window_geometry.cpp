/*
 * Builds window geometry: the main window's style bits from two options, the largest desktop
 * placement that keeps a client's aspect ratio, and the correction of a user's resize rectangle
 * that keeps that ratio. The functions share no state; only applyFixedAspect carries a flag from
 * one sizing step to the next, through `heightDriven`.
 */
#include "platform/window_geometry.h"

#include <cmath>

namespace vantrel {

uint32_t mainWindowStyle(bool frameless, bool resizable) {
    uint32_t style;
    if (frameless)
        style = WS_POPUP;
    else if (resizable)
        style = WS_OVERLAPPEDWINDOW;
    else
        style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return style | WS_CLIPCHILDREN;
}

FittedPlacement fitToDesktop(int clientWidth, int clientHeight, int desktopWidth, int desktopHeight,
                             int frameWidth, int frameHeight) {
    // Example: a client of 800 x 600 on a 1920 x 1080 desktop with a 16 x 39 frame gives a = 1.333
    // against 1904 / 1041 = 1.829, so the height fills the space: 1041 high, 1388 wide, left 266.
    float a = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    int w = desktopWidth - frameWidth;
    int h = desktopHeight - frameHeight;
    FittedPlacement p{};
    if (a < static_cast<float>(w) / static_cast<float>(h)) {
        p.height = h;
        p.width = static_cast<int>(std::floor(a * static_cast<float>(h) + 0.5f));
        p.left = (desktopWidth - p.width) / 2;
        p.top = 0;
    } else {
        p.width = w;
        p.height = static_cast<int>(std::floor(static_cast<float>(w) / a + 0.5f));
        p.left = 0;
        p.top = (desktopHeight - p.height) / 2;
    }
    return p;
}

void applyFixedAspect(int edge, const WindowRect& current, WindowRect& proposed, int fw, int fh,
                      float aspect, bool& heightDriven) {
    bool widthDriven;
    // After a height-led step the width leads only when top and bottom stay put; otherwise it
    // leads when left or right moved.
    if (heightDriven)
        widthDriven = proposed.top == current.top && proposed.bottom == current.bottom;
    else
        widthDriven = proposed.left != current.left || proposed.right != current.right;

    if (widthDriven) {
        // Client height follows client width, truncated; e.g. an outer width of 816 with a frame
        // of 16 and aspect 2 gives 400.
        int height = static_cast<int>(static_cast<float>(proposed.width() - fw) / aspect);
        switch (edge) {
            case WMSZ_TOPLEFT:
            case WMSZ_TOPRIGHT:
                proposed.top = proposed.bottom - height - fh;
                break;
            case WMSZ_LEFT:
            case WMSZ_RIGHT:
            case WMSZ_BOTTOMLEFT:
            case WMSZ_BOTTOMRIGHT:
                proposed.bottom = proposed.top + height + fh;
                break;
            default:
                break;
        }
        heightDriven = false;
    } else {
        int width = static_cast<int>(static_cast<float>(proposed.height() - fh) * aspect);
        switch (edge) {
            case WMSZ_TOPLEFT:
            case WMSZ_BOTTOMLEFT:
                proposed.left = proposed.right - width - fw;
                break;
            case WMSZ_TOP:
            case WMSZ_TOPRIGHT:
            case WMSZ_BOTTOM:
            case WMSZ_BOTTOMRIGHT:
                proposed.right = proposed.left + width + fw;
                break;
            default:
                break;
        }
        heightDriven = true;
    }
}

}  // namespace vantrel
