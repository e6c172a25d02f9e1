#include "base/fps.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"

namespace vantrel {
namespace {

// A clock that moves only when told to, or by sleeping (plus an optional overshoot).
class FakeClock : public IClock {
  public:
    uint32_t now = 5000;
    uint32_t overshoot = 0;
    std::vector<uint32_t> sleeps;

    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        now += ms + overshoot;
    }
};

TEST(Fps, PeriodInFractionsOfAMillisecond) {
    EXPECT_EQ(CFps::framePeriod(60), 17066);
    EXPECT_EQ(CFps::framePeriod(0), 17066);
    EXPECT_EQ(CFps::framePeriod(30), 34133);
}

TEST(Fps, SteadySixtyFramesPerSecondDoesNotDrift) {
    FakeClock clock;
    CFps fps(60, &clock);
    fps.wait();  // the first wait only starts the schedule
    uint32_t start = clock.now;
    for (int i = 0; i < 600; ++i) {
        fps.wait();
        EXPECT_FALSE(fps.isLate());
        EXPECT_EQ(fps.time(), clock.now);
    }
    ASSERT_EQ(clock.sleeps.size(), 600u);
    for (uint32_t ms : clock.sleeps) EXPECT_TRUE(ms == 16 || ms == 17) << ms;
    // 600 periods of 17066/1024 ms are 9999.6 ms: the schedule keeps the fraction.
    EXPECT_NEAR(static_cast<double>(clock.now - start), 600 * 17066 / 1024.0, 1.0);
}

TEST(Fps, OversleepIsCarriedIntoTheNextFrame) {
    FakeClock clock;
    clock.overshoot = 3;
    CFps fps(60, &clock);
    fps.wait();
    uint32_t start = clock.now;
    for (int i = 0; i < 60; ++i) fps.wait();
    // Each sleep is shortened by the previous overshoot: one second stays one second.
    EXPECT_NEAR(static_cast<double>(clock.now - start), 60 * 17066 / 1024.0, 4.0);
}

TEST(Fps, LateFrameIsMarkedAndTheScheduleKeepsItsBase) {
    FakeClock clock;
    CFps fps(60, &clock);
    fps.wait();
    fps.wait();
    int64_t base = fps.base();
    int64_t carry = fps.carry();
    clock.sleeps.clear();

    clock.now += 40;  // this frame's work took 40 ms
    fps.wait();
    EXPECT_TRUE(fps.isLate());
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(fps.base(), base);
    EXPECT_EQ(fps.carry(), carry + fps.period());

    // The next frame is due two periods after the base: 33.3 ms, already 40 ms passed.
    fps.wait();
    EXPECT_TRUE(fps.isLate());
    // The third is due at 50 ms: the limiter sleeps the remaining 9-10 ms and draws again.
    fps.wait();
    EXPECT_FALSE(fps.isLate());
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_GE(clock.sleeps[0], 9u);
    EXPECT_LE(clock.sleeps[0], 10u);
}

TEST(Fps, StallOfMoreThanASecondRestartsWithoutBurst) {
    FakeClock clock;
    CFps fps(60, &clock);
    for (int i = 0; i < 10; ++i) fps.wait();
    clock.sleeps.clear();

    clock.now += 2500;  // the window was dragged
    fps.wait();
    EXPECT_FALSE(fps.isLate());
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(fps.base(), static_cast<int64_t>(clock.now) << 10);
    EXPECT_EQ(fps.carry(), 0);

    // No catch-up: every following frame waits its period and is drawn.
    for (int i = 0; i < 30; ++i) {
        fps.wait();
        EXPECT_FALSE(fps.isLate());
    }
    EXPECT_EQ(clock.sleeps.size(), 30u);
}

TEST(Fps, JustUnderASecondIsCaughtUpAsLateFrames) {
    FakeClock clock;
    CFps fps(60, &clock);
    fps.wait();
    fps.wait();
    clock.now += 999;  // 999 * 1024 = 1022976 <= 1023999: no restart
    int late = 0;
    while (clock.sleeps.size() < 2) {
        fps.wait();
        if (fps.isLate()) ++late;
    }
    // About 59 periods fit into the gap; those frames are updated but not drawn.
    EXPECT_GE(late, 58);
    EXPECT_LE(late, 60);
}

TEST(Fps, NoWaitNeitherSleepsNorDropsFrames) {
    FakeClock clock;
    CFps fps(60, &clock);
    fps.wait();
    fps.setNoWait(true);
    for (int i = 0; i < 10; ++i) {
        clock.now += 50;
        fps.wait();
        EXPECT_FALSE(fps.isLate());
        EXPECT_EQ(fps.base(), 0);
    }
    EXPECT_TRUE(clock.sleeps.empty());
    // Leaving the skip mode starts a new schedule at the next wait.
    fps.setNoWait(false);
    fps.wait();
    EXPECT_EQ(fps.base(), static_cast<int64_t>(clock.now) << 10);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(Fps, VirtualClockAdvancesOnePeriodPerFrameAndNeverWaits) {
    CVirtualClock clock(60);
    EXPECT_EQ(clock.milliseconds(), CVirtualClock::kStartMs);
    struct CountingClock : IClock {
        IClock& inner;
        int sleeps = 0;
        explicit CountingClock(IClock& c) : inner(c) {}
        uint32_t milliseconds() override { return inner.milliseconds(); }
        void sleep(uint32_t) override { ++sleeps; }
    } counting(clock);
    CFps fps(60, &counting);
    for (uint64_t n = 0; n < 6000; ++n) {
        ASSERT_EQ(clock.milliseconds(), CVirtualClock::kStartMs + n * 17066 / 1024) << n;
        fps.wait();
        ASSERT_FALSE(fps.isLate()) << n;
        ASSERT_EQ(fps.time(), clock.milliseconds());
        clock.advance();
    }
    EXPECT_EQ(counting.sleeps, 0);
    // 6000 frames at 60 fps are 100 seconds, to the millisecond.
    EXPECT_EQ(clock.milliseconds() - CVirtualClock::kStartMs, 6000u * 17066 / 1024);
}

}  // namespace
}  // namespace vantrel
