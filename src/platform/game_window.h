#pragma once

#include "platform/window.h"

namespace vantrel {

// A game window: fits itself to the desktop keeping its aspect ratio, can
// keep that ratio while the user resizes it, and toggles full screen.
class CGameWindow : public CWindow {
  public:
    // Left and top read 0 while full screen.
    int left() const override { return m_fullScreen ? 0 : CWindow::left(); }
    int top() const override { return m_fullScreen ? 0 : CWindow::top(); }

    bool messageHandler(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Creates the window; when it does not fit the desktop, creates it again
    // with the largest client size of the same aspect ratio that fits. True on failure.
    virtual bool createFitted(int left, int top, int clientWidth, int clientHeight,
                              const std::string& className, const std::string& title,
                              uint32_t style, int showCommand, CWindow* parent);
    // Enters full screen (desktop size, top-most, no frame) or returns to the
    // window's own place, size and style.
    virtual void toggleFullScreen();
    virtual bool isFullScreen() const { return m_fullScreen; }
    virtual bool isFixedAspect() const { return m_fixedAspect; }
    virtual void setFixedAspect(bool on) { m_fixedAspect = on; }

  protected:
    bool m_fullScreen = false;
    bool m_fixedAspect = false;
    bool m_heightDriven = false;
    uint32_t m_windowedStyle = 0;
};

}  // namespace vantrel
