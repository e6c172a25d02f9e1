#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "graphics/tween/tween.h"

namespace vantrel {

// Runs its tweens one after another: each starts (and begins its delay) in the
// update in which the previous one finishes.
class CTweenQueue final : public ITween {
  public:
    CTweenQueue() = default;
    CTweenQueue(const CTweenQueue&) = delete;
    CTweenQueue& operator=(const CTweenQueue&) = delete;

    // Appends a tween; the queue owns it. A null tween is ignored.
    void Add(std::unique_ptr<ITween> tween);
    bool IsEmpty() const { return m_tweens.empty() && m_running == nullptr; }
    std::size_t GetCount() const { return m_tweens.size() + (m_running ? 1 : 0); }

    // Updates the front tween; when it finishes it is deleted and the next one
    // is updated with the same time. True once the queue is empty.
    bool Update(TweenTime now) override;
    // Stops and deletes every queued tween.
    void Stop() override;
    // Finishes every queued tween in order (each sets its final value and
    // runs its action) and deletes it.
    void Finish() override;

  private:
    std::deque<std::unique_ptr<ITween>> m_tweens;
    // The front tween while its Update runs. It is taken out of the queue for
    // that time, so that a completion action that stops or finishes this
    // queue cannot delete the tween under its own feet.
    ITween* m_running = nullptr;
    // Set when Stop or Finish ran during the front tween's Update.
    bool m_cancelled = false;
};

}  // namespace vantrel
