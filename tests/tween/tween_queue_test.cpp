/*
 * Checks CTweenQueue, which runs its tweens one after another: only the front tween is updated,
 * and when it ends within an update the next one starts at that same time, so chained durations
 * add up without a gap. Update reports true once nothing is left. Finish runs every remaining
 * tween to its end with its completion, while Stop drops them all without completions.
 */
#include "graphics/tween/tween_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel {
namespace {

constexpr TweenTime kT0 = 10000;

// Two properties driven one after the other, with a log of completions.
struct Fixture {
    int x = -1;
    int y = -1;
    std::vector<std::string> done;

    std::unique_ptr<TTween<int>> tween(int* target, const char* name, int from, int to,
                                       TweenTime msec) {
        auto t = std::make_unique<TTween<int>>([target](int v) { *target = v; }, from, to, msec);
        // The completion records the name, so tests can check which tweens ended and in which
        // order.
        t->SetCompletion([this, name] { done.push_back(name); });
        return t;
    }
};

TEST(CTweenQueueTest, TwoTweensRunOneAfterTheOther) {
    Fixture f;
    CTweenQueue queue;
    queue.Add(f.tween(&f.x, "x", 0, 100, 500));
    queue.Add(f.tween(&f.y, "y", 0, 50, 500));
    EXPECT_EQ(queue.GetCount(), 2u);

    EXPECT_FALSE(queue.Update(kT0));
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, -1) << "the second tween waits";
    queue.Update(kT0 + 250);
    EXPECT_EQ(f.x, 50);
    // At 500 ms the first tween ends: the queue removes it, starts the second at that time and
    // writes its from value, yet still reports false because the second runs on.
    EXPECT_FALSE(queue.Update(kT0 + 500));
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, 0) << "the second starts from its own from in the same update";
    EXPECT_EQ(queue.GetCount(), 1u);
    queue.Update(kT0 + 750);
    EXPECT_EQ(f.y, 25);
    EXPECT_FALSE(queue.Update(kT0 + 999));
    // The second ends 1000 ms after the start: 500 ms for each tween.
    EXPECT_TRUE(queue.Update(kT0 + 1000));
    EXPECT_EQ(f.y, 50);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(f.done, (std::vector<std::string>{"x", "y"}));
}

TEST(CTweenQueueTest, DelayOfALaterTweenStartsWhenThePreviousEnds) {
    Fixture f;
    CTweenQueue queue;
    queue.Add(f.tween(&f.x, "x", 0, 100, 500));
    auto second = f.tween(&f.y, "y", 0, 100, 500);
    second->SetDelay(200);
    queue.Add(std::move(second));
    queue.Add(nullptr);  // ignored
    queue.Update(kT0);
    queue.Update(kT0 + 500);
    // The second tween started at 500 ms, so its 200 ms delay ends at 700 ms, where it writes 0;
    // at 950 ms it is 250 of its 500 ms in, so 50; it ends at 1200 ms.
    queue.Update(kT0 + 700);
    EXPECT_EQ(f.y, 0);
    queue.Update(kT0 + 950);
    EXPECT_EQ(f.y, 50);
    EXPECT_TRUE(queue.Update(kT0 + 1200));
}

TEST(CTweenQueueTest, FinishRunsEveryTweenToItsEndInOrder) {
    Fixture f;
    CTweenQueue queue;
    queue.Add(f.tween(&f.x, "x", 0, 100, 500));
    queue.Add(f.tween(&f.y, "y", 0, 50, 500));
    queue.Update(kT0);
    queue.Update(kT0 + 100);
    queue.Finish();
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, 50);
    EXPECT_EQ(f.done, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Update(kT0 + 200));
}

TEST(CTweenQueueTest, StopDropsEveryTweenWithoutActions) {
    Fixture f;
    CTweenQueue queue;
    queue.Add(f.tween(&f.x, "x", 0, 100, 500));
    queue.Add(f.tween(&f.y, "y", 0, 50, 500));
    queue.Update(kT0);
    queue.Update(kT0 + 100);
    queue.Stop();
    // 100 of 500 ms gives 20 for x; y never started and keeps -1.
    EXPECT_EQ(f.x, 20);
    EXPECT_EQ(f.y, -1);
    EXPECT_TRUE(f.done.empty());
    EXPECT_TRUE(queue.Update(kT0 + 200));
}

// A completion action may end the queue it runs in (a tween whose end deletes
// its layer stops every tween of that layer); the running tween must survive
// until its update returns.
TEST(CTweenQueueTest, ActionOfTheFrontTweenMayEndItsOwnQueue) {
    for (bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "finish" : "stop");
        Fixture f;
        CTweenQueue queue;
        auto first = f.tween(&f.x, "x", 0, 100, 500);
        first->SetCompletion([&] {
            f.done.push_back("x");
            if (finish) {
                queue.Finish();
            } else {
                queue.Stop();
            }
        });
        queue.Add(std::move(first));
        queue.Add(f.tween(&f.y, "y", 0, 50, 500));
        queue.Update(kT0);
        EXPECT_TRUE(queue.Update(kT0 + 500));
        EXPECT_EQ(f.x, 100);
        // With Finish the completion also runs the second tween to 50 and logs it; with Stop the
        // second is dropped untouched.
        EXPECT_EQ(f.y, finish ? 50 : -1);
        EXPECT_EQ(f.done,
                  finish ? (std::vector<std::string>{"x", "y"}) : (std::vector<std::string>{"x"}));
        EXPECT_TRUE(queue.IsEmpty());
    }
}

}  // namespace
}  // namespace vantrel
