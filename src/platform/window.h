#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/window_messages.h"

struct SDL_Window;
union SDL_Event;

namespace vantrel {

// A top-level native window (an SDL window; none in headless runs, where the
// object keeps its sizes and receives posted messages only).
class CWindow {
  public:
    // Returns true to let the message pass on to the next hook.
    using MessageHook = std::function<bool(SDL_Window*, uint32_t, WPARAM, LPARAM, LRESULT&)>;

    CWindow();
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Destroys the native window and drops the hooks.
    virtual void destroy();
    // Creates the native window with the given client size (0 x 0: the desktop
    // size); `left`/`top` of kCenterPosition centre it. True on failure; a
    // window larger than the desktop fails (see createTooLarge()).
    virtual bool create(int left, int top, int clientWidth, int clientHeight,
                        const std::string& className, const std::string& title, uint32_t style,
                        int showCommand, CWindow* parent);
    // Places the window with a new client size and style.
    virtual void reposition(int left, int top, int clientWidth, int clientHeight, uint32_t style,
                            bool topMost);
    virtual void destroyNative();

    virtual int left() const { return m_left; }
    virtual int top() const { return m_top; }
    virtual int width() const { return m_width; }
    virtual int height() const { return m_height; }
    virtual float aspectRatio() const { return m_aspect; }
    virtual const std::string& className() const { return m_className; }
    virtual uint32_t style() const { return m_style; }
    virtual int showCommand() const { return m_showCommand; }
    virtual CWindow* parent() const { return m_parent; }
    virtual int desktopWidth() const { return m_desktopWidth; }
    virtual int desktopHeight() const { return m_desktopHeight; }
    virtual SDL_Window* nativeWindow() const { return m_native; }

    virtual void addMessageHook(const void* owner, MessageHook hook);
    virtual void removeMessageHook(const void* owner);
    // Returns true when the message is NOT handled; `result` is the answer otherwise.
    virtual bool messageHandler(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Native windows made from now on can be drawn into with OpenGL.
    void setOpenGl(bool on) { m_openGl = on; }
    bool openGl() const { return m_openGl; }

    // Frame overhead: outer size minus client size.
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    // The last create failed because the window would not fit the desktop.
    bool createTooLarge() const { return m_tooLarge; }
    // Client size as the window system reports it now (follows user resizing).
    void currentClientSize(int& width, int& height) const;

    // Delivers a message: the window's handler, then its hooks in order, then
    // the default handling.
    static LRESULT windowProcedure(CWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam);
    // Turns pending SDL events into messages: sizing is delivered at once, the
    // rest is posted. Does nothing without a display.
    static void pumpEvents();

  protected:
    static CWindow* fromNative(SDL_Window* native);
    void translateEvent(const SDL_Event& event);
    // Frame overhead and borders of the native window as the window system reports them.
    void readBorders();

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    float m_aspect = 0.0f;
    std::string m_className;
    uint32_t m_style = 0;
    int m_showCommand = 0;
    CWindow* m_parent = nullptr;
    SDL_Window* m_native = nullptr;
    int m_desktopX = 0, m_desktopY = 0, m_desktopWidth = 0, m_desktopHeight = 0;
    int m_frameWidth = 0, m_frameHeight = 0;
    int m_borderLeft = 0, m_borderTop = 0;
    int m_currentWidth = 0, m_currentHeight = 0;
    bool m_tooLarge = false;
    bool m_openGl = false;
    std::map<const void*, MessageHook> m_hooks;
};

// SDL window flags for a window style: WS_POPUP gives a borderless window,
// WS_THICKFRAME a resizable one, anything else a fixed-size window.
uint32_t sdlWindowFlags(uint32_t style);

}  // namespace vantrel
