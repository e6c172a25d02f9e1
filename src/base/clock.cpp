/*
 * Implements the system clock as a lazily created singleton, plus the headless virtual clock.
 * destroy empties the slot, so a later instance() builds a new one.
 */
#include "base/clock.h"

#include <time.h>

#include <cerrno>
#include <memory>

#include "base/fps.h"

namespace vantrel {

namespace {
std::unique_ptr<CTimerResolution>& timerSlot() {
    static std::unique_ptr<CTimerResolution> instance;
    return instance;
}
}  // namespace

CTimerResolution& CTimerResolution::instance() {
    auto& p = timerSlot();
    if (!p) p = std::make_unique<CTimerResolution>();
    return *p;
}

void CTimerResolution::destroy() {
    timerSlot().reset();
}

uint32_t CTimerResolution::milliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Wraps after about 49 days, like a 32-bit millisecond counter.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void CTimerResolution::sleep(uint32_t ms) {
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into req, so an interrupted sleep resumes with only
    // the remainder.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

CVirtualClock::CVirtualClock(unsigned fps, uint32_t startMs)
    : m_startUnits(static_cast<uint64_t>(startMs) << 10), m_period(CFps::framePeriod(fps)) {}

uint32_t CVirtualClock::milliseconds() {
    // Example at 60 fps: the period is 17066 units, so frame 3 reads (1024000000 + 51198) >> 10 =
    // 1000049 ms.
    return static_cast<uint32_t>((m_startUnits + m_frame * m_period) >> 10);
}

}  // namespace vantrel
