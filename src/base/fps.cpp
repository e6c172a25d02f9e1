/*
 * Schedules frames on a 1/1024 ms grid. wait() measures how far the clock is from base plus carry
 * plus one period, sleeps the whole milliseconds of that gap, and keeps the leftover fraction in
 * carry.
 */
#include "base/fps.h"

#include "base/clock.h"

namespace vantrel {

CFps::CFps(unsigned fps, IClock* clock)
    : m_clock(clock ? clock : &CTimerResolution::instance()),
      m_fps(fps),
      m_period(framePeriod(fps)) {}

void CFps::setClock(IClock* clock) {
    m_clock = clock ? clock : &CTimerResolution::instance();
}

int64_t CFps::sample() {
    m_lastMs = m_clock->milliseconds();
    return static_cast<int64_t>(m_lastMs) << 10;
}

void CFps::wait() {
    int64_t now = sample();
    if (m_noWait) {
        m_base = 0;
        m_late = false;
        return;
    }
    if (m_base == 0) {
        m_base = now;
        m_late = false;
        return;
    }
    // Compared unsigned, so a clock that went backwards also restarts the schedule.
    if (static_cast<uint64_t>(now - m_base) > 1023999) {
        m_period = framePeriod(m_fps);
        m_carry = 0;
        m_late = false;
        m_base = now;
        return;
    }
    int64_t d = m_carry + m_period;
    int64_t r = m_base + d - now;
    // When late, base stays put and carry grows by one period, so the next frame is still measured
    // against the missed schedule.
    if (r < 0) {
        m_carry = d;
        m_late = true;
        return;
    }
    // Under 1024 units there is not a whole millisecond to sleep, so the remainder carries over to
    // the next frame.
    if (r < 1024) {
        m_base = now;
        m_carry = r;
        m_late = false;
        return;
    }
    // Example at 60 fps: 10 ms after base, r = 17066 − 10240 = 6826, so it sleeps 6 ms. Carry then
    // keeps whatever the measured sleep left over.
    m_clock->sleep(static_cast<uint32_t>(r / 1024));
    int64_t after = sample();
    m_carry = r + now - after;
    m_base = after;
    m_late = false;
}

}  // namespace vantrel
