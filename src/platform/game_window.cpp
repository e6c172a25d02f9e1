/*
 * Adds game behaviour to CWindow: it keeps a fixed aspect ratio while the user drags the frame,
 * recreates a window too large for the desktop at a fitted size, and switches between windowed and
 * desktop full screen through SDL while remembering the windowed style.
 */
#include "platform/game_window.h"

#include <SDL.h>

#include "platform/window_geometry.h"

namespace vantrel {

bool CGameWindow::messageHandler(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_SIZING && m_fixedAspect && !m_fullScreen) {
        // For WM_SIZING, lParam points to the proposed outer rectangle, and applyFixedAspect
        // changes it in place; the current outer size is the client size plus the frame.
        auto* proposed = reinterpret_cast<WindowRect*>(lParam);
        int cw, ch;
        currentClientSize(cw, ch);
        WindowRect current{0, 0, cw + m_frameWidth, ch + m_frameHeight};
        applyFixedAspect(static_cast<int>(wParam), current, *proposed, m_frameWidth, m_frameHeight,
                         m_aspect, m_heightDriven);
    }
    // The message goes on to the default handling.
    return CWindow::messageHandler(message, wParam, lParam, result);
}

bool CGameWindow::createFitted(int left, int top, int clientWidth, int clientHeight,
                               const std::string& className, const std::string& title,
                               uint32_t style, int showCommand, CWindow* parent) {
    if (!create(left, top, clientWidth, clientHeight, className, title, style, showCommand, parent))
        return false;
    // Only a window reported as too large, with a positive client size, is created a second time
    // at the placement that fits the desktop.
    if (!createTooLarge() || clientWidth <= 0 || clientHeight <= 0) return true;
    FittedPlacement p = fitToDesktop(clientWidth, clientHeight, m_desktopWidth, m_desktopHeight,
                                     m_frameWidth, m_frameHeight);
    if (p.width <= 0 || p.height <= 0) return true;
    return create(p.left, p.top, p.width, p.height, className, title, style, showCommand, parent);
}

void CGameWindow::toggleFullScreen() {
    if (!m_fullScreen) {
        m_fullScreen = true;
        // The windowed style is saved here so that leaving full screen can restore it.
        m_windowedStyle = m_style;
        if (m_native) {
            SDL_SetWindowFullscreen(m_native, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        m_style = WS_POPUP | WS_CLIPCHILDREN;
        return;
    }
    m_fullScreen = false;
    if (m_native) {
        // The window stays hidden while it leaves full screen, is restored and is moved back to
        // its stored rectangle and style, and is shown again afterwards.
        SDL_HideWindow(m_native);
        SDL_SetWindowFullscreen(m_native, 0);
        SDL_RestoreWindow(m_native);
    }
    reposition(m_left, m_top, m_width, m_height, m_windowedStyle, false);
    if (m_native) SDL_ShowWindow(m_native);
}

}  // namespace vantrel
