// Key states, queries and the mouse mapping of the input object, driven by a fake source.
#include "input/input.h"

#include <gtest/gtest.h>

#include "platform/virtual_key.h"
#include "support/fake_input_source.h"

namespace vantrel {
namespace {

// Each update is 16 ms after the previous one. push is true in the first frame and again in every
// frame once more than kRepeatDelay has passed since the press, while decide is true only in the
// first frame.
TEST(Input, HeldEnterPushesInTheFirstFrameThenEveryFrameAfterTheRepeatDelay) {
    test::FakeInput f;
    CInput& in = f.input;
    f.src->held.set(VK_RETURN);
    const uint32_t start = 1000;
    for (uint32_t t = start; t <= start + 600; t += 16) {
        in.update(t);
        bool first = t == start;
        // Strictly greater: at exactly kRepeatDelay the key still counts as held, as the second
        // object below shows.
        bool repeating = t - start > CInput::kRepeatDelay;
        EXPECT_EQ(in.push(VK_RETURN), first || repeating) << "t=" << t - start;
        EXPECT_EQ(in.decide(VK_RETURN), first) << "t=" << t - start;
        EXPECT_TRUE(in.down(VK_RETURN));
    }
    EXPECT_EQ(in.pressTime(VK_RETURN), start);
    // Exactly at the delay the key is still held, one ms later it repeats.
    test::FakeInput g;
    g.src->held.set(VK_SPACE);
    g.input.update(0);
    g.input.update(CInput::kRepeatDelay);
    EXPECT_EQ(g.input.state(VK_SPACE), CInput::kHeld);
    g.input.update(CInput::kRepeatDelay + 1);
    EXPECT_EQ(g.input.state(VK_SPACE), CInput::kRepeat);

    // After the key is let go, released is true for one update only. The next update turns the
    // state into kUp.
    f.src->held.reset(VK_RETURN);
    in.update(start + 700);
    EXPECT_TRUE(in.released(VK_RETURN));
    EXPECT_FALSE(in.down(VK_RETURN));
    in.update(start + 716);
    EXPECT_EQ(in.state(VK_RETURN), CInput::kUp);
    EXPECT_FALSE(in.released(VK_RETURN));
    // Pressed again: a fresh press time and a fresh delay.
    f.src->held.set(VK_RETURN);
    in.update(start + 732);
    EXPECT_TRUE(in.push(VK_RETURN));
    EXPECT_EQ(in.pressTime(VK_RETURN), start + 732);
}

// 0xFFFFFF00 + 400 wraps to 144, yet the unsigned difference is still 400, so the key stays held.
// At a difference of 501 it repeats.
TEST(Input, RepeatDelayHoldsAcrossTheClockWrap) {
    test::FakeInput f;
    f.src->held.set('A');
    f.input.update(0xFFFFFF00u);
    f.input.update(0xFFFFFF00u + 400);  // wrapped past 0
    EXPECT_EQ(f.input.state('A'), CInput::kHeld);
    f.input.update(0xFFFFFF00u + 501);
    EXPECT_EQ(f.input.state('A'), CInput::kRepeat);
}

// With this fake source, the cursor counts as inside when x is in 0..640 and y in 0..480, ends
// included. Keys are counted wherever the cursor is.
TEST(Input, MouseButtonsCountOnlyInsideTheClientAreaAndKeysOnlyWithFocus) {
    struct Case {
        int x, y;
        bool seen;
    } cases[] = {
        {-1, 100, false}, {100, -1, false}, {641, 100, false}, {100, 481, false},
        {0, 0, true},     {640, 480, true}, {320, 240, true},
    };
    for (const auto& c : cases) {
        test::FakeInput f;
        f.src->x = c.x;
        f.src->y = c.y;
        f.src->held.set(VK_LBUTTON);
        f.src->held.set(VK_RBUTTON);
        f.src->held.set(VK_RETURN);
        f.input.update(0);
        EXPECT_EQ(f.input.decide(VK_LBUTTON), c.seen) << c.x << "," << c.y;
        EXPECT_EQ(f.input.down(VK_RBUTTON), c.seen) << c.x << "," << c.y;
        EXPECT_EQ(f.input.push(VK_LBUTTON), c.seen) << c.x << "," << c.y;
        EXPECT_TRUE(f.input.decide(VK_RETURN)) << "keys do not depend on the cursor";
        // Releasing everything reports released only for a press that was seen, so an outside
        // click leaves no release.
        f.src->held.reset();
        f.input.update(16);
        EXPECT_EQ(f.input.released(VK_LBUTTON), c.seen) << c.x << "," << c.y;
    }

    test::FakeInput f;
    // Without focus, no query answers true for keys, buttons or the wheel. The wheel step is not
    // consumed, so it answers once the focus comes back.
    f.src->focus = false;
    f.src->held.set(VK_RETURN);
    f.src->held.set(VK_LBUTTON);
    f.input.update(0);
    f.input.wheel(true);
    for (int code : {int(VK_RETURN), int(VK_LBUTTON), CInput::kWheelUp}) {
        EXPECT_FALSE(f.input.decide(code)) << code;
        EXPECT_FALSE(f.input.down(code)) << code;
        EXPECT_FALSE(f.input.push(code)) << code;
    }
    f.src->focus = true;
    EXPECT_TRUE(f.input.decide(CInput::kWheelUp)) << "an unseen step stays pending";
}

// With the buttons swapped, the physically held left button is reported as VK_RBUTTON and not as
// VK_LBUTTON.
TEST(Input, SwappedButtonsReportThePhysicalLeftButtonAsCode2) {
    test::FakeInput f;
    f.src->swapped = true;
    f.src->held.set(VK_LBUTTON);
    f.input.update(0);
    EXPECT_TRUE(f.input.decide(VK_RBUTTON));
    EXPECT_FALSE(f.input.decide(VK_LBUTTON));
}

// Runs once for each of decide, down and push. Whichever query takes the step, it consumes it for
// all three, and released is never true for a wheel code.
TEST(Input, WheelStepIsConsumedOnceAndStaysPendingUntilQueried) {
    using Query = bool (CInput::*)(int);
    for (Query q : {&CInput::decide, &CInput::down, &CInput::push}) {
        test::FakeInput f;
        CInput& in = f.input;
        in.wheel(true);
        // Not queried for a few frames: update leaves it alone.
        for (uint32_t t = 0; t < 100; t += 16) in.update(t);
        EXPECT_FALSE(in.released(CInput::kWheelUp));
        // Asking for the other direction does not consume the pending up step.
        EXPECT_FALSE((in.*q)(CInput::kWheelDown));
        EXPECT_TRUE((in.*q)(CInput::kWheelUp));
        EXPECT_FALSE(in.decide(CInput::kWheelUp));
        EXPECT_FALSE(in.down(CInput::kWheelUp));
        EXPECT_FALSE(in.push(CInput::kWheelUp));
        // The update does not hold the wheel either.
        f.src->held.set(CInput::kWheelDown);
        in.update(200);
        EXPECT_FALSE(in.down(CInput::kWheelDown));
    }
}

// Game coordinates are (client - offset) * scale, rounded, and are read from the source once per
// update.
TEST(Input, MousePositionIsMappedAndSampledOncePerFrame) {
    test::FakeInput f;
    CInput& in = f.input;
    in.setMapping(0.5f, 10.0f, 20.0f);
    f.src->x = 31;  // (31 - 10) * 0.5 = 10.5 -> 11
    f.src->y = 40;  // (40 - 20) * 0.5 = 10
    in.update(0);
    EXPECT_EQ(in.mouseX(), 11);
    EXPECT_EQ(in.mouseY(), 10);
    f.src->x = 200;
    EXPECT_EQ(in.mouseX(), 11) << "the position of this frame stays";
    EXPECT_EQ(in.clientMouseX(), 31);
    EXPECT_EQ(f.src->cursorReads, 1);
    in.update(16);
    // (200 - 10) * 0.5 = 95.
    EXPECT_EQ(in.mouseX(), 95);
    EXPECT_EQ(f.src->cursorReads, 2);

    // Setting the position converts back: floor(x / scale + offset).
    in.setMousePosition(7, 3);
    // 7 / 0.5 + 10 = 24 and 3 / 0.5 + 20 = 26. The next update reads these back as (24 - 10) * 0.5
    // = 7.
    EXPECT_EQ(f.src->x, 24);
    EXPECT_EQ(f.src->y, 26);
    in.update(32);
    EXPECT_EQ(in.mouseX(), 7);
    EXPECT_EQ(in.mouseY(), 3);
}

}  // namespace
}  // namespace vantrel
