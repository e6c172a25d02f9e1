/*
 * Drives the main loop. Waiting messages are dispatched before any frame, and only an empty queue
 * lets a frame through the limiter. Subclasses supply update and draw.
 */
#include "app/game_application.h"

#include "platform/window.h"
#include "platform/window_messages.h"

namespace vantrel {

CGameApplication::CGameApplication() : m_fps(60) {}

CGameApplication::~CGameApplication() = default;

void CGameApplication::destroy() {}

void CGameApplication::useVirtualClock() {
    // The clock takes the limiter's target rate, so its frame periods match the limiter's.
    m_virtualClock = std::make_unique<CVirtualClock>(m_fps.targetFps());
    m_fps.setClock(m_virtualClock.get());
}

void CGameApplication::frameLimitReached() {
    postQuitMessage(0);
}

int CGameApplication::run() {
    auto& queue = CMessageQueue::instance();
    for (;;) {
        if (queue.empty()) CWindow::pumpEvents();
        if (!queue.empty()) {
            Message m = queue.take();
            if (m.message == WM_QUIT) return static_cast<int>(m.wParam);
            CWindow::windowProcedure(m.window, m.message, m.wParam, m.lParam);
            continue;
        }
        m_fps.wait();
        update();
        // The counter is incremented only after drawing, so frame 1 is checked while m_frames is
        // still 0.
        if (!m_fps.isLate() || mustDraw(m_frames + 1)) draw();
        ++m_frames;
        frameDone(m_frames);
        if (m_virtualClock) m_virtualClock->advance();
        if (m_frameLimit != 0 && m_frames == m_frameLimit) frameLimitReached();
    }
}

}  // namespace vantrel
