/*
 * Unit tests for TTween<int> that drive each tween with explicit virtual times through Update and
 * check three things: the value its setter receives, how often its completion runs, and what
 * Update returns. A Probe builds each tween and counts the setter and completion calls. The tests
 * cover linear timing, delays, truncation, clamping at the int limits, yoyo turns, loops, Finish
 * and Stop. Each test first calls Update at kT0 and measures every later time from that call.
 */
#include "graphics/tween/tween.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace vantrel {
namespace {

// The virtual clock starts away from 0; every test passes its times explicitly.
constexpr TweenTime kT0 = 10000;

// A tween of 0 -> `to` over `msec` writing into `value`, counting its completions.
struct Probe {
    // No tween in these tests produces -999, so a probe whose setter never ran stands out.
    int value = -999;
    int setterCalls = 0;
    int completions = 0;

    // Both lambdas capture this, so the Probe must outlive every tween it makes; each test
    // declares the Probe before its tweens, and one Probe may feed several tweens.
    std::unique_ptr<TTween<int>> make(int from, int to, TweenTime msec, int easing = kEaseLinear) {
        auto tween = std::make_unique<TTween<int>>(
            [this](int v) {
                value = v;
                ++setterCalls;
            },
            from, to, msec, easing);
        tween->SetCompletion([this] { ++completions; });
        return tween;
    }
};

TEST(TTweenTest, LinearPassEndsExactlyAtTheEndTime) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    // At the start time the value is `from`, and Update returns false while the pass runs.
    EXPECT_FALSE(tween->Update(kT0));
    EXPECT_EQ(p.value, 0);
    // Linear at 250 of 1000 ms: 0 + 100 * 250 / 1000 = 25.
    EXPECT_FALSE(tween->Update(kT0 + 250));
    EXPECT_EQ(p.value, 25);
    // 99.9 is truncated to 99, so `to` appears only at the end time itself.
    EXPECT_FALSE(tween->Update(kT0 + 999));
    EXPECT_EQ(p.value, 99);
    EXPECT_TRUE(tween->Update(kT0 + 1000));
    EXPECT_EQ(p.value, 100);
    EXPECT_EQ(p.completions, 1);

    // A finished tween neither sets its value nor completes again.
    const int calls = p.setterCalls;
    // Once finished, Update keeps returning true, and a later Finish changes neither count.
    EXPECT_TRUE(tween->Update(kT0 + 2000));
    tween->Finish();
    EXPECT_EQ(p.setterCalls, calls);
    EXPECT_EQ(p.completions, 1);
}

TEST(TTweenTest, LateFrameJumpsToTheEnd) {
    Probe p;
    auto tween = p.make(10, 20, 100);
    tween->Update(kT0);
    // 5000 ms into a 100 ms pass gives exactly `to` (20), not an extrapolated value.
    EXPECT_TRUE(tween->Update(kT0 + 5000));
    EXPECT_EQ(p.value, 20);
}

TEST(TTweenTest, DelayHoldsFromThenMoves) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    tween->SetDelay(500);
    // Through the whole 500 ms delay, including its last millisecond, the value stays at `from`.
    for (TweenTime t : {0, 250, 500}) {
        EXPECT_FALSE(tween->Update(kT0 + t));
        EXPECT_EQ(p.value, 0) << "at " << t;
    }
    tween->Update(kT0 + 750);
    EXPECT_EQ(p.value, 25);
    EXPECT_FALSE(tween->Update(kT0 + 1499));
    // The pass ends at delay plus duration: 500 + 1000 = 1500.
    EXPECT_TRUE(tween->Update(kT0 + 1500));
    EXPECT_EQ(p.value, 100);
}

TEST(TTweenTest, ValuesAreTruncatedTowardZero) {
    struct Case {
        int to, at1, at2;
    };
    // Over 3 ms, 1 ms gives 33.3 for +100 and -33.3 for -100; expecting -33 rather than -34 shows
    // truncation toward zero, not flooring.
    for (Case c : {Case{100, 33, 66}, Case{-100, -33, -66}}) {
        Probe p;
        auto tween = p.make(0, c.to, 3);
        tween->Update(kT0);
        tween->Update(kT0 + 1);
        EXPECT_EQ(p.value, c.at1);
        tween->Update(kT0 + 2);
        EXPECT_EQ(p.value, c.at2);
        EXPECT_TRUE(tween->Update(kT0 + 3));
        EXPECT_EQ(p.value, c.to);
    }
}

TEST(TTweenTest, OvershootIsHeldInsideTheIntRange) {
    Probe p;
    // At 600 ms EaseOutBack lies past `to`; from INT_MIN to INT_MAX that value would leave the int
    // range, and the expectation is that it is held at INT_MAX.
    auto tween = p.make(INT_MIN, INT_MAX, 1000, kEaseOutBack);
    tween->Update(kT0);
    tween->Update(kT0 + 600);
    EXPECT_EQ(p.value, INT_MAX);
    // The reverse tween writes into the same probe, and its dip below INT_MIN is held at INT_MIN.
    auto dip = p.make(INT_MAX, INT_MIN, 1000, kEaseOutBack);
    dip->Update(kT0);
    dip->Update(kT0 + 600);
    EXPECT_EQ(p.value, INT_MIN);
}

TEST(TTweenTest, YoyoTurnsBackAndFinishesAtFrom) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    tween->SetYoyo(1);
    tween->Update(kT0);
    tween->Update(kT0 + 500);
    EXPECT_EQ(p.value, 50);
    EXPECT_FALSE(tween->IsBackward());
    // Reaching `to` with one turn left flips the direction and uses up the turn, so the count
    // drops to 0.
    EXPECT_FALSE(tween->Update(kT0 + 1000)) << "the turn is not the end";
    EXPECT_EQ(p.value, 100);
    EXPECT_TRUE(tween->IsBackward());
    EXPECT_EQ(tween->GetYoyo(), 0);
    // 250 ms into the backward pass: 100 - 25 = 75.
    tween->Update(kT0 + 1250);
    EXPECT_EQ(p.value, 75);
    EXPECT_EQ(p.completions, 0);
    EXPECT_TRUE(tween->Update(kT0 + 2000));
    EXPECT_EQ(p.value, 0);
    EXPECT_EQ(p.completions, 1);
}

// Finishing jumps to where the whole tween would have ended: `from` of the
// current pass while an odd number of turns is left, `to` otherwise.
TEST(TTweenTest, FinishJumpsToTheFinalValue) {
    struct Case {
        int yoyo;
        TweenTime at;  // time of the Finish call after the start
        int expected;
    };
    // Tracing the rule: yoyo 1 before the turn has one turn left (odd), so 0; after the turn the
    // backward pass ends at 0. Yoyo 2 before the turn is even, so 100; after it one turn is left
    // and the backward pass starts from 100. Yoyo 3 is odd, so 0. Endless (-1) and 0 end at `to` =
    // 100.
    const Case cases[] = {
        {0, 300, 100},  {1, 300, 0}, {1, 1300, 0},   {2, 300, 100},
        {2, 1300, 100}, {3, 300, 0}, {-1, 300, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("yoyo " + std::to_string(c.yoyo) + " at " + std::to_string(c.at));
        Probe p;
        auto tween = p.make(0, 100, 1000);
        tween->SetYoyo(c.yoyo);
        tween->Update(kT0);
        // The update at exactly 1000 makes the turn happen before the later time and the Finish.
        if (c.at > 1000) tween->Update(kT0 + 1000);  // the first turn
        tween->Update(kT0 + c.at);
        tween->Finish();
        EXPECT_EQ(p.value, c.expected);
        EXPECT_EQ(p.completions, 1);
        EXPECT_TRUE(tween->IsFinished());
        // A second Finish and a later Update must leave the value and the completion count
        // unchanged.
        tween->Finish();
        EXPECT_TRUE(tween->Update(kT0 + c.at + 100));
        EXPECT_EQ(p.completions, 1) << "the action runs once";
        EXPECT_EQ(p.value, c.expected);
    }
}

TEST(TTweenTest, FinishBeforeTheFirstUpdateStillSetsTheValue) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    // Even with endless loops and no Update yet, Finish writes `to` and completes once.
    tween->SetLoop(-1);
    tween->Finish();
    EXPECT_EQ(p.value, 100);
    EXPECT_EQ(p.completions, 1);
}

TEST(TTweenTest, StopLeavesTheValueAndSkipsTheAction) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    tween->SetYoyo(1);
    tween->Update(kT0);
    tween->Update(kT0 + 400);
    // Stop at 400 of 1000 ms, where the value is 40, with a yoyo turn still left.
    tween->Stop();
    const int calls = p.setterCalls;
    // A stopped tween reports finished, sets no value, and a later Finish does not run the
    // completion.
    EXPECT_TRUE(tween->Update(kT0 + 500));
    tween->Finish();
    EXPECT_EQ(p.value, 40);
    EXPECT_EQ(p.setterCalls, calls);
    EXPECT_EQ(p.completions, 0);
}

TEST(TTweenTest, EndlessLoopRestartsFromTheStartForever) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    tween->SetLoop(-1);
    tween->Update(kT0);
    for (TweenTime pass = 0; pass < 500; ++pass) {
        const TweenTime start = kT0 + pass * 1000;
        // Each pass starts again from `from`, so every pass reads 25 at 250 ms. The loop count
        // stays -1 and the tween never completes.
        ASSERT_FALSE(tween->Update(start + 250));
        ASSERT_EQ(p.value, 25) << "pass " << pass;
        ASSERT_FALSE(tween->Update(start + 1000));
        ASSERT_EQ(p.value, 100);
    }
    EXPECT_EQ(tween->GetLoop(), -1);
    EXPECT_EQ(p.completions, 0);
}

TEST(TTweenTest, LoopCountRepeatsThePass) {
    Probe p;
    auto tween = p.make(0, 100, 1000);
    // SetLoop returns the tween, so the calls chain. Two loops give passes that end at 1000, 2000
    // and 3000; only after the third pass do the yoyo turns begin.
    tween->SetLoop(2).SetYoyo(5);  // the yoyo count waits until the loops are done
    tween->Update(kT0);
    EXPECT_FALSE(tween->Update(kT0 + 1000));
    EXPECT_FALSE(tween->Update(kT0 + 2000));
    tween->Update(kT0 + 2500);
    EXPECT_EQ(p.value, 50);
    EXPECT_FALSE(tween->Update(kT0 + 3000));
    EXPECT_EQ(tween->GetLoop(), 0);
    EXPECT_TRUE(tween->IsBackward()) << "then the yoyo turns begin";
}

TEST(TTweenTest, EndlessYoyoKeepsTurning) {
    Probe p;
    auto tween = p.make(0, 100, 100);
    tween->SetYoyo(-1);
    tween->Update(kT0);
    for (int turn = 1; turn <= 200; ++turn) {
        // 25 ms before each turn: forward passes read 75 and backward ones 100 - 75 = 25.
        ASSERT_FALSE(tween->Update(kT0 + turn * 100 - 25));
        ASSERT_EQ(p.value, turn % 2 == 1 ? 75 : 25) << "turn " << turn;
        ASSERT_FALSE(tween->Update(kT0 + turn * 100));
        // Every turn flips the direction, so odd turns leave the tween going backward.
        ASSERT_EQ(tween->IsBackward(), turn % 2 == 1);
    }
}

// The sine curve uses a single-precision pi/2, so its value reaches the end
// value exactly a few milliseconds before the end of a very long pass; the
// pass then ends there.
TEST(TTweenTest, PassEndsWhenTheEasedValueReachesTo) {
    Probe p;
    auto tween = p.make(0, 100, 100000000, kEaseOutSine);
    tween->Update(kT0);
    // Halfway through, the sine value is well short of 100, so the pass goes on.
    EXPECT_FALSE(tween->Update(kT0 + 50000000));
    EXPECT_TRUE(tween->Update(kT0 + 99999997));
    EXPECT_EQ(p.value, 100);
    EXPECT_EQ(p.completions, 1);
}

}  // namespace
}  // namespace vantrel
