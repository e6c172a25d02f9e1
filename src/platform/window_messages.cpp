/*
 * Keeps one process-wide FIFO of posted messages: post appends, take removes the oldest and needs
 * a non-empty queue (check empty() first), and discard drops one window's messages while keeping
 * the others in order.
 */
#include "platform/window_messages.h"

#include <algorithm>

namespace vantrel {

CMessageQueue& CMessageQueue::instance() {
    static CMessageQueue queue;
    return queue;
}

void CMessageQueue::post(CWindow* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    m_messages.push_back({window, message, wParam, lParam});
}

Message CMessageQueue::take() {
    Message m = m_messages.front();
    m_messages.pop_front();
    return m;
}

void CMessageQueue::discard(CWindow* window) {
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                    [window](const Message& m) { return m.window == window; }),
                     m_messages.end());
}

}  // namespace vantrel
