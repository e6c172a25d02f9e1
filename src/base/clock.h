#pragma once

#include <cstdint>

namespace vantrel {

// Millisecond clock and sleep used by the frame limiter.
class IClock {
  public:
    virtual ~IClock() = default;
    virtual uint32_t milliseconds() = 0;
    virtual void sleep(uint32_t ms) = 0;
};

// Process-wide timer guard: the system clock of the frame loop. Created on
// first use and destroyed at shutdown. Reads the monotonic clock; there is no
// timer resolution to raise on this system, so creating it changes nothing else.
class CTimerResolution : public IClock {
  public:
    static CTimerResolution& instance();
    static void destroy();

    uint32_t milliseconds() override;
    void sleep(uint32_t ms) override;
};

// Clock of headless runs: frame n reads the start time plus n frame periods,
// computed in 1/1024 ms like the limiter's schedule, so it never drifts and
// the limiter never has to wait. Sleeping does nothing.
class CVirtualClock : public IClock {
  public:
    // The start lies well above 0 because time 0 means "unset" in places.
    static constexpr uint32_t kStartMs = 1000000;

    explicit CVirtualClock(unsigned fps = 60, uint32_t startMs = kStartMs);

    uint32_t milliseconds() override;
    void sleep(uint32_t) override {}

    // Moves to the next frame.
    void advance() { ++m_frame; }
    uint64_t frame() const { return m_frame; }

  private:
    uint64_t m_startUnits;
    uint64_t m_period;
    uint64_t m_frame = 0;
};

}  // namespace vantrel
