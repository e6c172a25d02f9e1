#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "graphics/tween/easing.h"

namespace vantrel {

// Milliseconds of the engine's frame clock. Signed, so that a negative delay
// simply starts a tween part of the way through.
using TweenTime = std::int64_t;

// Something that changes over the frames until it is finished.
class ITween {
  public:
    virtual ~ITween() = default;
    // Advances to the frame time `now`; true once the tween has finished.
    virtual bool Update(TweenTime now) = 0;
    // Ends the tween where it stands, without its completion action.
    virtual void Stop() = 0;
    // Jumps to the final value and runs the completion action.
    virtual void Finish() = 0;
};

// The value handed to a tween's setter: the eased value truncated toward zero,
// held inside the range of T so that overshooting curves cannot overflow it.
template <typename T>
T TruncateTweenValue(double value) {
    if constexpr (std::is_integral_v<T>) {
        if (std::isnan(value)) return T{};
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        if (value <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        return static_cast<T>(value);
    } else {
        return static_cast<T>(value);
    }
}

// Drives one value from `from` to `to` over a duration, shaped by an easing
// curve, after an optional delay. A loop count repeats the pass from the
// start; a yoyo count (used when the loop count is 0) turns the tween round at
// the end of each pass. Counts of -1 never run out. The clock starts at the
// first Update: start = now + delay, end = start + duration.
template <typename T>
class TTween final : public ITween {
  public:
    using Setter = std::function<void(T)>;
    using Action = std::function<void()>;

    TTween(Setter setter, T from, T to, TweenTime duration, int easing = kEaseLinear)
        : m_easing(easing),
          m_from(static_cast<double>(from)),
          m_to(static_cast<double>(to)),
          m_duration(duration),
          m_setter(std::move(setter)) {}

    TTween& SetDelay(TweenTime delay) {
        m_delay = delay;
        return *this;
    }
    TTween& SetLoop(int count) {
        m_loop = count;
        return *this;
    }
    TTween& SetYoyo(int count) {
        m_yoyo = count;
        return *this;
    }
    TTween& SetCompletion(Action action) {
        m_completion = std::move(action);
        return *this;
    }

    int GetEasing() const { return m_easing; }
    double GetFrom() const { return m_from; }
    double GetTo() const { return m_to; }
    TweenTime GetDuration() const { return m_duration; }
    TweenTime GetDelay() const { return m_delay; }
    int GetLoop() const { return m_loop; }
    int GetYoyo() const { return m_yoyo; }
    // True while the tween runs a pass backwards (after an odd number of turns).
    bool IsBackward() const { return m_backward; }
    bool IsFinished() const { return m_finished; }

    bool Update(TweenTime now) override {
        if (m_finished) return true;
        if (!m_started) {
            m_started = true;
            m_start = now + m_delay;
            m_end = m_start + m_duration;
        }
        double value;
        if (now <= m_start) {
            value = m_from;
        } else if (now < m_end) {
            value = Ease(m_easing, static_cast<double>(now - m_start), m_from, m_to - m_from,
                         static_cast<double>(m_end - m_start));
        } else {
            value = m_to;
        }
        set(value);
        // An easing can reach the end value before the end time; that ends the pass.
        if (value != m_to) return false;
        if (m_loop != 0) {
            nextPass();
            if (m_loop != -1) --m_loop;
            return false;
        }
        if (m_yoyo != 0) {
            std::swap(m_from, m_to);
            nextPass();
            m_backward = !m_backward;
            if (m_yoyo != -1) --m_yoyo;
            return false;
        }
        complete();
        return true;
    }

    void Stop() override { m_finished = true; }

    void Finish() override {
        if (m_finished) return;
        // An odd number of turns still to come ends where the current pass began.
        const bool endsAtFrom = m_yoyo > 0 && m_yoyo % 2 == 1;
        set(endsAtFrom ? m_from : m_to);
        complete();
    }

  private:
    void set(double value) {
        if (m_setter) m_setter(TruncateTweenValue<T>(value));
    }
    void nextPass() {
        const TweenTime length = m_end - m_start;
        m_start = m_end;
        m_end += length;
    }
    // Marks the tween finished before the action runs, so that an action that
    // finishes or stops this tween again does nothing.
    void complete() {
        m_finished = true;
        if (m_completion) {
            Action action = m_completion;
            action();
        }
    }

    int m_easing;
    double m_from;
    double m_to;
    TweenTime m_duration;
    TweenTime m_delay = 0;
    TweenTime m_start = 0;
    TweenTime m_end = 0;
    bool m_started = false;
    int m_loop = 0;
    int m_yoyo = 0;
    bool m_backward = false;
    Setter m_setter;
    Action m_completion;
    bool m_finished = false;
};

extern template class TTween<int>;

}  // namespace vantrel
