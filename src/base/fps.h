#pragma once

#include <cstdint>

namespace vantrel {

class IClock;

// Frame limiter. Time is kept in 1/1024 ms so that a 60 Hz period (16.67 ms)
// does not drift. A frame that is behind schedule is marked late (updated but
// not drawn); after a gap of more than a second the schedule restarts instead
// of catching up with a burst of frames.
class CFps {
  public:
    // `fps` 0 means 60. Without a clock the process-wide system clock is used.
    explicit CFps(unsigned fps = 60, IClock* clock = nullptr);

    // Frame period in 1/1024 ms for a target rate (0 means 60).
    static int64_t framePeriod(unsigned fps) { return 1024000 / (fps ? fps : 60); }

    // Waits until the next frame is due (sleeping in whole milliseconds).
    void wait();

    // Raw millisecond time of the last sample: the frame time of the engine.
    uint32_t time() const { return m_lastMs; }
    bool isLate() const { return m_late; }

    // While set the limiter neither waits nor marks frames late.
    void setNoWait(bool on) { m_noWait = on; }
    bool noWait() const { return m_noWait; }

    void setClock(IClock* clock);
    unsigned targetFps() const { return m_fps; }
    void setTargetFps(unsigned fps) { m_fps = fps; }

    int64_t period() const { return m_period; }
    int64_t base() const { return m_base; }
    int64_t carry() const { return m_carry; }

  private:
    int64_t sample();

    IClock* m_clock;
    unsigned m_fps;
    int64_t m_period;
    uint32_t m_lastMs = 0;
    int64_t m_base = 0;
    int64_t m_carry = 0;
    bool m_late = false;
    bool m_noWait = false;
};

}  // namespace vantrel
