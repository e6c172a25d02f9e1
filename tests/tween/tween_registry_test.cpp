/*
 * Checks CTweenRegistry, which keeps tweens under integer handles counting up from 1 and updates
 * later handles after earlier ones. A finished tween is removed in the update that finishes it. A
 * tween registered during an update is known at once but first updated in the next one. Stop,
 * Finish and DestroyAll work by handle or on everything, also from completion actions inside an
 * update. The process-wide functions are checked against CTweenRegistry::instance().
 */
#include "graphics/tween/tween_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vantrel {
namespace {

constexpr TweenTime kT0 = 10000;

std::unique_ptr<TTween<int>> linear(int* target, int from, int to, TweenTime msec) {
    return std::make_unique<TTween<int>>([target](int v) { *target = v; }, from, to, msec);
}

TEST(CTweenRegistryTest, FinishedTweenIsRemovedInItsLastFrame) {
    CTweenRegistry registry;
    int left = -1;
    const int handle = registry.Register(linear(&left, 0, 100, 1000));
    EXPECT_TRUE(registry.IsRunning(handle));
    EXPECT_EQ(left, -1) << "nothing moves before the first update";
    // The first update fixes the start time and writes the from value.
    registry.Update(kT0);
    EXPECT_EQ(left, 0);
    registry.Update(kT0 + 250);
    EXPECT_EQ(left, 25);
    EXPECT_TRUE(registry.IsRunning(handle));
    registry.Update(kT0 + 1000);
    EXPECT_EQ(left, 100);
    EXPECT_FALSE(registry.IsRunning(handle));
    // Removal happens inside the update that reaches the end, so Find already returns null.
    EXPECT_EQ(registry.Find(handle), nullptr);
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(CTweenRegistryTest, HandlesCountUpAndLaterTweensUpdateLast) {
    CTweenRegistry registry;
    // A null tween gets handle 0, which never names a tween; the next real handle is still 1.
    EXPECT_EQ(registry.Register(nullptr), 0);
    int value = 0;
    const int first = registry.Register(linear(&value, 0, 100, 1000));
    const int second = registry.Register(linear(&value, 500, 600, 1000));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    registry.Update(kT0);
    registry.Update(kT0 + 500);
    // At 500 ms the first writes 50 and the second 550; the later handle is updated after, so 550
    // stays.
    EXPECT_EQ(value, 550) << "both drive the same value; the later handle writes last";
    EXPECT_FALSE(registry.IsRunning(0));
    EXPECT_FALSE(registry.IsRunning(3));
}

// A tween registered by a completion action during an update waits in the
// pending map: it is known at once but runs from the next update on.
TEST(CTweenRegistryTest, TweensRegisteredDuringAnUpdateStartNextFrame) {
    CTweenRegistry registry;
    int first = -1;
    int chained = -1;
    int chainedHandle = 0;
    auto tween = linear(&first, 0, 10, 100);
    tween->SetCompletion([&] {
        // Registering from inside a completion happens during the update, yet the handle counts as
        // running at once.
        chainedHandle = registry.Register(linear(&chained, 0, 100, 1000));
        EXPECT_TRUE(registry.IsRunning(chainedHandle));
    });
    const int handle = registry.Register(std::move(tween));
    registry.Update(kT0);
    registry.Update(kT0 + 100);
    EXPECT_FALSE(registry.IsRunning(handle));
    ASSERT_NE(chainedHandle, 0);
    EXPECT_GT(chainedHandle, handle);
    EXPECT_TRUE(registry.IsRunning(chainedHandle));
    EXPECT_EQ(chained, -1) << "not updated in the frame that registered it";

    // The chained tween's clock starts here at 116 ms, so 500 ms later it is halfway at 50, and at
    // 1116 ms it ends.
    registry.Update(kT0 + 116);
    EXPECT_EQ(chained, 0) << "its clock starts in the next update";
    registry.Update(kT0 + 616);
    EXPECT_EQ(chained, 50);
    registry.Update(kT0 + 1116);
    EXPECT_EQ(chained, 100);
    EXPECT_FALSE(registry.IsRunning(chainedHandle));
}

TEST(CTweenRegistryTest, StopAndFinishByHandle) {
    CTweenRegistry registry;
    int a = -1, b = -1;
    int completions = 0;
    auto finishing = linear(&a, 0, 100, 1000);
    finishing->SetCompletion([&] { ++completions; });
    auto stopping = linear(&b, 0, 100, 1000);
    stopping->SetCompletion([&] { ++completions; });
    const int ha = registry.Register(std::move(finishing));
    const int hb = registry.Register(std::move(stopping));
    registry.Update(kT0);
    registry.Update(kT0 + 300);

    // Finish writes 100 and runs the completion once; the repeated Finish adds no second
    // completion.
    registry.Finish(ha);
    registry.Finish(ha);
    // Stop leaves b where the last update put it, 300 of 1000 ms, so 30, and runs no completion.
    registry.Stop(hb);
    registry.Stop(999);  // unknown handles are ignored
    registry.Finish(999);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(registry.IsRunning(ha)) << "removed by the next update";

    registry.Update(kT0 + 316);
    EXPECT_FALSE(registry.IsRunning(ha));
    EXPECT_FALSE(registry.IsRunning(hb));
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(completions, 1);
}

TEST(CTweenRegistryTest, PendingTweensCanBeFinished) {
    CTweenRegistry registry;
    int value = -1;
    int pending = 0;
    auto starter = linear(&value, 0, 1, 10);
    starter->SetCompletion([&] {
        pending = registry.Register(linear(&value, 0, 100, 1000));
        // Finishing a tween that is still pending writes its end value, 100, at once inside the
        // same update.
        registry.Finish(pending);
    });
    registry.Register(std::move(starter));
    registry.Update(kT0);
    registry.Update(kT0 + 10);
    EXPECT_EQ(value, 100);
    // The next update removes the finished pending tween.
    registry.Update(kT0 + 20);
    EXPECT_FALSE(registry.IsRunning(pending));
}

// Destroying the tweens releases what their setters and actions hold.
TEST(CTweenRegistryTest, DestroyAllReleasesEveryTween) {
    CTweenRegistry registry;
    auto held = std::make_shared<int>(0);
    std::vector<int> handles;
    for (int i = 0; i < 3; ++i) {
        auto tween = std::make_unique<TTween<int>>([held](int v) { *held = v; }, 0, 10, 100);
        tween->SetLoop(-1);
        handles.push_back(registry.Register(std::move(tween)));
    }
    registry.Update(kT0);
    // One reference is held here and one by each of the three setters.
    EXPECT_EQ(held.use_count(), 4);
    registry.DestroyAll();
    EXPECT_EQ(held.use_count(), 1);
    for (int handle : handles) EXPECT_FALSE(registry.IsRunning(handle));
    EXPECT_GT(registry.Register(linear(held.get(), 0, 1, 1)), handles.back())
        << "handles are not reused";
}

TEST(CTweenRegistryTest, DestroyAllDuringAnUpdateWaitsForItsEnd) {
    CTweenRegistry registry;
    int a = -1, b = -1;
    auto first = linear(&a, 0, 10, 100);
    first->SetCompletion([&] {
        registry.Register(linear(&b, 0, 10, 100));
        registry.DestroyAll();
    });
    registry.Register(std::move(first));
    int c = -1;
    const int later = registry.Register(linear(&c, 0, 100, 1000));
    registry.Update(kT0);
    // At 100 ms the first tween ends and its completion calls DestroyAll; the later tween, last
    // set to 0 at kT0, is destroyed before its turn, and the tween registered in the completion
    // never runs.
    registry.Update(kT0 + 100);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(c, 0) << "stopped before its turn in the same update";
    EXPECT_FALSE(registry.IsRunning(later));
    EXPECT_EQ(registry.GetCount(), 0u);
    EXPECT_EQ(b, -1);
}

TEST(CTweenRegistryTest, ProcessWideFunctions) {
    int value = -1;
    const int handle = RegisterTween(linear(&value, 0, 100, 1000));
    UpdateTweens(kT0);
    UpdateTweens(kT0 + 500);
    EXPECT_EQ(value, 50);
    EXPECT_TRUE(IsTweenRunning(handle));
    EXPECT_NE(FindTween(handle), nullptr);
    // FinishTween jumps the value to 100; the StopTween that follows leaves it there.
    FinishTween(handle);
    EXPECT_EQ(value, 100);
    StopTween(handle);
    const int other = RegisterTween(linear(&value, 0, 1, 1000));
    // DestroyTweens also clears the tween registered afterwards, leaving the shared instance
    // empty.
    DestroyTweens();
    EXPECT_FALSE(IsTweenRunning(handle));
    EXPECT_FALSE(IsTweenRunning(other));
    EXPECT_EQ(CTweenRegistry::instance().GetCount(), 0u);
}

}  // namespace
}  // namespace vantrel
