/*
 * Runs queued tweens strictly in order. Update takes the front tween out, advances it, and puts it
 * back unless it finished. m_running and m_cancelled let Stop or Finish drop that tween, even when
 * called from its own completion action.
 */
#include "graphics/tween/tween_queue.h"

#include <utility>

namespace vantrel {

void CTweenQueue::Add(std::unique_ptr<ITween> tween) {
    if (tween) m_tweens.push_back(std::move(tween));
}

bool CTweenQueue::Update(TweenTime now) {
    if (m_running) return false;  // called again from inside the front tween
    while (!m_tweens.empty()) {
        // The tween is held in a local, so it outlives any Stop or Finish that its own action
        // calls on this queue.
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        m_running = front.get();
        m_cancelled = false;
        const bool finished = front->Update(now);
        m_running = nullptr;
        if (m_cancelled) {
            m_cancelled = false;
            // The cancelled front is destroyed when front goes out of scope; tweens the action
            // added stay queued.
            return m_tweens.empty();
        }
        if (!finished) {
            m_tweens.push_front(std::move(front));
            return false;
        }
    }
    return true;
}

void CTweenQueue::Stop() {
    std::deque<std::unique_ptr<ITween>> tweens = std::move(m_tweens);
    m_tweens.clear();
    if (m_running) {
        m_running->Stop();
        m_cancelled = true;
    }
    for (auto& tween : tweens) tween->Stop();
}

void CTweenQueue::Finish() {
    std::deque<std::unique_ptr<ITween>> tweens = std::move(m_tweens);
    m_tweens.clear();
    if (m_running) {
        m_running->Finish();
        m_cancelled = true;
    }
    for (auto& tween : tweens) {
        tween->Finish();
        tween.reset();
    }
}

}  // namespace vantrel
