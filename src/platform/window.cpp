/*
 * Wraps one SDL window, or none in headless runs, in a CWindow that receives Windows-style
 * messages. create measures the frame, sizes and places the window, registers it as top-level and
 * sends WM_CREATE directly. pumpEvents drains SDL's queue and finds the CWindow stored on each
 * native window. translateEvent then turns the event into posted messages. windowProcedure passes
 * a message to messageHandler and then to the hooks. Teardown clears the stored pointer first and
 * drops the window from the top-level list and the message queue.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "debug/log.h"
#include "platform/ime_context.h"
#include "platform/video_system.h"
#include "platform/virtual_key.h"
#include "platform/window_geometry.h"

namespace vantrel {

namespace {
// This is the key under which each native window stores its CWindow pointer; fromNative reads it
// back.
const char* const kCoreProperty = "core";

// Top-level windows of the process, for messages that belong to no one window.
std::vector<CWindow*>& topLevelWindows() {
    static std::vector<CWindow*> windows;
    return windows;
}

void forget(CWindow* window) {
    auto& list = topLevelWindows();
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

LPARAM keyFlags(const SDL_KeyboardEvent& key, bool alt) {
    // Bit 0 carries a repeat count of 1; the Alt and repeat bits are added on top.
    return 1 | (alt ? kAltDownBit : 0) | (key.repeat ? kRepeatBit : 0);
}
}  // namespace

uint32_t sdlWindowFlags(uint32_t style) {
    // WS_POPUP takes precedence over WS_THICKFRAME; with neither, the window is framed and not
    // resizable.
    if (style & WS_POPUP) return SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) return SDL_WINDOW_RESIZABLE;
    return 0;
}

CWindow::CWindow() = default;

CWindow::~CWindow() {
    destroyNative();
    forget(this);
    // Messages still queued for this window are discarded so that none reaches a destroyed object.
    CMessageQueue::instance().discard(this);
}

void CWindow::destroy() {
    destroyNative();
    // Unlike the destructor, this keeps the object available for another create, but it also drops
    // every hook.
    m_hooks.clear();
}

void CWindow::destroyNative() {
    if (m_native) {
        // The property is cleared before destruction so that no lookup can return this object
        // through a stale native window.
        SDL_SetWindowData(m_native, kCoreProperty, nullptr);
        SDL_DestroyWindow(m_native);
        m_native = nullptr;
    }
    forget(this);
}

bool CWindow::create(int left, int top, int clientWidth, int clientHeight,
                     const std::string& className, const std::string& title, uint32_t style,
                     int showCommand, CWindow* parent) {
    // Calling create again first destroys any earlier native window.
    destroyNative();
    m_tooLarge = false;
    m_className = className;
    m_style = style | WS_CLIPCHILDREN;
    m_showCommand = showCommand;
    m_parent = parent;

    bool native = CVideoSystem::hasDisplay();
    // With no display and no headless mode this fails. Headless runs continue without a native
    // window and use the virtual desktop size.
    if (!native && !CVideoSystem::headless()) return true;  // no display to open a window on
    // A negative size fails; zero in either dimension means filling the desktop.
    if (clientWidth < 0 || clientHeight < 0) return true;
    auto desktop = CVideoSystem::desktopBounds();
    m_desktopX = desktop.x;
    m_desktopY = desktop.y;
    m_desktopWidth = desktop.width;
    m_desktopHeight = desktop.height;

    // The native window is made hidden first: its frame overhead is known only
    // once the window system has decorated it.
    m_frameWidth = m_frameHeight = m_borderLeft = m_borderTop = 0;
    bool zeroSize = clientWidth == 0 || clientHeight == 0;
    // A zero size probes at the full desktop size.
    int probeWidth = zeroSize ? m_desktopWidth : clientWidth;
    int probeHeight = zeroSize ? m_desktopHeight : clientHeight;
    if (native) {
        Uint32 flags = SDL_WINDOW_HIDDEN | sdlWindowFlags(m_style);
        if (m_openGl) flags |= SDL_WINDOW_OPENGL;
        // Centred at first, so that the final placement moves it by the frame only.
        m_native = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    probeWidth, probeHeight, flags);
        if (!m_native) {
            log(1, "ウィンドウを作成できません: %s", SDL_GetError());
            return true;
        }
        // Borders are read only after the window is shown. A window created with showCommand 0
        // stays hidden and counts a zero frame.
        if (showCommand != 0) {
            SDL_ShowWindow(m_native);
            readBorders();
        }
    }

    int outerWidth, outerHeight;
    if (zeroSize) {
        outerWidth = m_desktopWidth;
        outerHeight = m_desktopHeight;
        // Example: a 1920x1040 desktop with a 2x30 frame gives a 1918x1010 client.
        clientWidth = outerWidth - m_frameWidth;
        clientHeight = outerHeight - m_frameHeight;
    } else {
        outerWidth = clientWidth + m_frameWidth;
        outerHeight = clientHeight + m_frameHeight;
    }
    // m_tooLarge records that the failure came from the size rather than from the display.
    if (outerWidth > m_desktopWidth || outerHeight > m_desktopHeight) {
        m_tooLarge = true;
        destroyNative();
        return true;
    }
    // Centring uses the outer size. Example: on a desktop 1920 wide, an outer width of 1282 gives
    // left = (1920-1282)/2 = 319.
    if (left == kCenterPosition) left = (m_desktopWidth - outerWidth) / 2;
    if (top == kCenterPosition) top = (m_desktopHeight - outerHeight) / 2;
    m_left = left;
    m_top = top;
    m_width = m_currentWidth = clientWidth;
    m_height = m_currentHeight = clientHeight;
    // The aspect ratio comes from the final client size, e.g. 1280/720 ≈ 1.778.
    m_aspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);

    if (native) {
        SDL_SetWindowData(m_native, kCoreProperty, this);
        // Only the zero-size case needs a resize here: the probe was the whole desktop, and the
        // client is smaller by the frame.
        if (zeroSize) SDL_SetWindowSize(m_native, clientWidth, clientHeight);
        // SDL places the client area; left/top name the outer corner on the desktop.
        SDL_SetWindowPosition(m_native, m_desktopX + left + m_borderLeft,
                              m_desktopY + top + m_borderTop);
    }
    // Child windows stay out of this list, so SDL_QUIT does not post WM_CLOSE to them.
    if (!parent) topLevelWindows().push_back(this);
    // WM_CREATE goes straight through windowProcedure rather than the queue, so its handler runs
    // before create returns.
    windowProcedure(this, WM_CREATE, 0, 0);
    return false;
}

void CWindow::readBorders() {
    int top = 0, left = 0, bottom = 0, right = 0;
    // When the borders cannot be read, the window counts as undecorated.
    if (SDL_GetWindowBordersSize(m_native, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;  // no window manager: no decoration
    m_borderLeft = left;
    m_borderTop = top;
    m_frameWidth = left + right;
    m_frameHeight = top + bottom;
}

void CWindow::reposition(int left, int top, int clientWidth, int clientHeight, uint32_t style,
                         bool topMost) {
    m_style = style;
    // Without a native window only the style and current size are recorded; the position is not
    // stored.
    if (!m_native) {
        m_currentWidth = clientWidth;
        m_currentHeight = clientHeight;
        return;
    }
    Uint32 flags = sdlWindowFlags(style);
    SDL_SetWindowBordered(m_native, (flags & SDL_WINDOW_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(m_native, (flags & SDL_WINDOW_RESIZABLE) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(m_native, topMost ? SDL_TRUE : SDL_FALSE);
    // The size is set first, and the borders are read again because a bordered change alters the
    // frame. The position then uses the new border offsets.
    SDL_SetWindowSize(m_native, clientWidth, clientHeight);
    readBorders();
    SDL_SetWindowPosition(m_native, m_desktopX + left + m_borderLeft,
                          m_desktopY + top + m_borderTop);
    m_currentWidth = clientWidth;
    m_currentHeight = clientHeight;
}

void CWindow::currentClientSize(int& width, int& height) const {
    width = m_currentWidth;
    height = m_currentHeight;
}

void CWindow::addMessageHook(const void* owner, MessageHook hook) {
    // Each owner has one hook; adding again for the same owner replaces it.
    m_hooks[owner] = std::move(hook);
}

void CWindow::removeMessageHook(const void* owner) {
    m_hooks.erase(owner);
}

// Returning true means the message was not handled, so windowProcedure goes on to the hooks.
bool CWindow::messageHandler(uint32_t, WPARAM, LPARAM, LRESULT&) {
    return true;
}

LRESULT CWindow::windowProcedure(CWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!window) return 0;
    LRESULT result = 0;
    // A false return means the message was handled: its result is the answer and the hooks are
    // skipped.
    if (!window->messageHandler(message, wParam, lParam, result)) return result;
    // A hook may remove itself; walk a copy.
    auto hooks = window->m_hooks;
    for (auto& [owner, hook] : hooks) {
        result = 0;
        // The first hook that returns false ends the walk with its result. If every hook passes,
        // the answer is 0.
        if (!hook(window->m_native, message, wParam, lParam, result)) return result;
    }
    return 0;
}

CWindow* CWindow::fromNative(SDL_Window* native) {
    // A null native window gives null, and so does one whose property was cleared by
    // destroyNative.
    return native ? static_cast<CWindow*>(SDL_GetWindowData(native, kCoreProperty)) : nullptr;
}

void CWindow::pumpEvents() {
    if (!CVideoSystem::hasDisplay()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            // Interrupt or session end: every top-level window is asked to close.
            for (CWindow* w : topLevelWindows()) postMessage(w, WM_CLOSE);
            continue;
        }
        Uint32 id = 0;
        switch (event.type) {
            case SDL_WINDOWEVENT:
                id = event.window.windowID;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                id = event.key.windowID;
                break;
            case SDL_MOUSEMOTION:
                id = event.motion.windowID;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                id = event.button.windowID;
                break;
            case SDL_MOUSEWHEEL:
                id = event.wheel.windowID;
                break;
            case SDL_TEXTINPUT:
                id = event.text.windowID;
                break;
            case SDL_TEXTEDITING:
                id = event.edit.windowID;
                break;
            case SDL_TEXTEDITING_EXT:
                id = event.editExt.windowID;
                break;
            default:
                // Event types that belong to no window are dropped here.
                continue;
        }
        // Events for native windows without a CWindow are ignored.
        if (CWindow* w = fromNative(SDL_GetWindowFromID(id))) w->translateEvent(event);
        // A long composition's text is the receiver's to free.
        if (event.type == SDL_TEXTEDITING_EXT) SDL_free(event.editExt.text);
    }
}

void CWindow::translateEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    postMessage(this, WM_CLOSE);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    postMessage(this, WM_PAINT);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    postMessage(this, WM_SIZE, SIZE_MINIMIZED,
                                makeLParam(m_currentWidth, m_currentHeight));
                    break;
                case SDL_WINDOWEVENT_MAXIMIZED:
                    postMessage(this, WM_SIZE, SIZE_MAXIMIZED,
                                makeLParam(m_currentWidth, m_currentHeight));
                    break;
                case SDL_WINDOWEVENT_RESIZED: {
                    int w = e.window.data1, h = e.window.data2;
                    // A resize to the current size is ignored, including the event from this
                    // method's own SDL_SetWindowSize, so the correction does not loop.
                    if (w == m_currentWidth && h == m_currentHeight) break;
                    // The user's new size goes through WM_SIZING first, so that a
                    // handler can correct it (fixed aspect ratio) against the current
                    // size; the correction is then applied to the native window.
                    bool widthChanged = w != m_currentWidth, heightChanged = h != m_currentHeight;
                    // The edge depends on which sides changed: width only gives WMSZ_RIGHT, height
                    // only gives WMSZ_BOTTOM, and both give WMSZ_BOTTOMRIGHT.
                    int edge = widthChanged && heightChanged ? WMSZ_BOTTOMRIGHT
                               : widthChanged                ? WMSZ_RIGHT
                                                             : WMSZ_BOTTOM;
                    // The handler sees the frame-inclusive size. Example: a 1000x600 client with a
                    // 2x30 frame proposes 1002x630. If the handler corrects it to 1002x593, the
                    // client becomes 1000x563 and the native window is resized.
                    WindowRect proposed{0, 0, w + m_frameWidth, h + m_frameHeight};
                    WindowRect asked = proposed;
                    windowProcedure(this, WM_SIZING, static_cast<WPARAM>(edge),
                                    reinterpret_cast<LPARAM>(&proposed));
                    // WM_SIZING was sent synchronously, so proposed already holds the handler's
                    // correction.
                    m_currentWidth = proposed.width() - m_frameWidth;
                    m_currentHeight = proposed.height() - m_frameHeight;
                    if (!(proposed == asked) && m_native)
                        SDL_SetWindowSize(m_native, m_currentWidth, m_currentHeight);
                    // WM_SIZE carries the corrected client size, not the one the user dragged to.
                    postMessage(this, WM_SIZE, SIZE_RESTORED,
                                makeLParam(m_currentWidth, m_currentHeight));
                    break;
                }
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Keys without a code give vk 0 and still post a key message with wParam 0.
            int vk = virtualKeyFromSdl(e.key.keysym.sym);
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
            // Alt combinations and F10 go out as WM_SYS* messages and get no WM_CHAR.
            bool system = alt || vk == VK_F10;
            uint32_t msg = e.type == SDL_KEYDOWN ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                 : (system ? WM_SYSKEYUP : WM_KEYUP);
            postMessage(this, msg, static_cast<WPARAM>(vk), keyFlags(e.key, alt));
            // The control characters of these keys follow their key message,
            // as the system's message translation gives them.
            if (e.type == SDL_KEYDOWN && !system &&
                (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE))
                postMessage(this, WM_CHAR, static_cast<WPARAM>(vk), keyFlags(e.key, alt));
            break;
        }
        case SDL_TEXTINPUT:
            // Committed text ends any composition and posts one WM_CHAR per code point.
            CImeContext::instance().commit(this, e.text.text);
            break;
        case SDL_TEXTEDITING:
            // SDL's start field is used as the composition cursor.
            CImeContext::instance().compose(this, e.edit.text, e.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            CImeContext::instance().compose(this, e.editExt.text ? e.editExt.text : "",
                                            e.editExt.start);
            break;
        case SDL_MOUSEMOTION:
            postMessage(this, WM_MOUSEMOVE, 0, makeLParam(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT:
                    msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    break;
                case SDL_BUTTON_RIGHT:
                    msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    break;
                case SDL_BUTTON_MIDDLE:
                    msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                    break;
                default:
                    // Other buttons post nothing; return leaves translateEvent at once.
                    return;
            }
            postMessage(this, msg, 0, makeLParam(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // One message of +-120 per notch.
            int notches = e.wheel.y;
            // A flipped direction is negated so that a positive count always means the same
            // physical direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // Example: y = -2 posts two messages whose wParam high word is 0xFF88, which is -120
            // as 16 bits.
            int step = notches > 0 ? kWheelDelta : -kWheelDelta;
            // A y of 0, as with horizontal-only scrolling, posts nothing.
            for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
                postMessage(this, WM_MOUSEWHEEL,
                            static_cast<WPARAM>(static_cast<uint16_t>(step)) << 16, 0);
            break;
        }
        default:
            break;
    }
}

}  // namespace vantrel
