/*
 * Checks the easing table: names map both ways to types 1 to 30, and unknown names and types fall
 * back to a linear curve. Each curve starts at its from value and ends at its to value, whether
 * evaluated with Ease or driven through a TTween<int>. Sampled curves show the expected values,
 * overshoots and oscillations. Ease takes the elapsed time, the start, the change and the
 * duration, so a fraction x of the time maps to start + change * eased(x).
 */
#include "graphics/tween/easing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/tween/tween.h"

namespace vantrel {
namespace {

// Index i holds the name of type i + 1; every third entry from index 2 is an in-out curve, which
// the half-time check below relies on by listing types 3, 6, ..., 30.
constexpr const char* kNames[] = {
    "easein_quad",     "easeout_quad",      "easeinout_quad", "easein_cubic",    "easeout_cubic",
    "easeinout_cubic", "easein_quart",      "easeout_quart",  "easeinout_quart", "easein_quint",
    "easeout_quint",   "easeinout_quint",   "easein_expo",    "easeout_expo",    "easeinout_expo",
    "easein_circ",     "easeout_circ",      "easeinout_circ", "easein_sine",     "easeout_sine",
    "easeinout_sine",  "easein_back",       "easeout_back",   "easeinout_back",  "easein_elastic",
    "easeout_elastic", "easeinout_elastic", "easein_bounce",  "easeout_bounce",  "easeinout_bounce",
};

TEST(EasingTest, NamesMapToTypesOneToThirty) {
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(EasingFromName(kNames[i]), i + 1) << kNames[i];
        EXPECT_EQ(EasingName(i + 1), kNames[i]);
    }
    // Matching is exact: a different case, a trailing space or a bare prefix all give the linear
    // type.
    for (const char* other : {"", "linear", "EASEIN_QUAD", "easein_quad ", "easein"}) {
        EXPECT_EQ(EasingFromName(other), kEaseLinear) << '"' << other << '"';
    }
    EXPECT_EQ(EasingName(0), "");
    EXPECT_EQ(EasingName(31), "");
    EXPECT_EQ(EasingName(-1), "");
}

// Every curve, driven by a tween or evaluated directly, starts at `from` and
// ends at `to`, also for a falling tween that starts away from 0.
TEST(EasingTest, EveryCurveStartsAtFromAndEndsAtTo) {
    struct Range {
        int from, to;
    };
    for (Range range : {Range{0, 100}, Range{-40, 210}, Range{500, -300}}) {
        // The third range falls: b = 500 and c = -800, so every curve must end at -300.
        const double b = range.from, c = range.to - range.from, d = 800;
        for (int type = 0; type < kEasingCount; ++type) {
            SCOPED_TRACE("type " + std::to_string(type) + " from " + std::to_string(range.from));
            // The tolerance scales with the size of the change: 1e-4 for 0 to 100, 2.5e-4 for -40
            // to 210 and 8e-4 for the falling range.
            EXPECT_NEAR(Ease(type, 0, b, c, d), b, 1e-6 * std::abs(c));
            EXPECT_NEAR(Ease(type, d, b, c, d), b + c, 1e-6 * std::abs(c));

            int value = 12345;
            TTween<int> tween([&](int v) { value = v; }, range.from, range.to, 800, type);
            // The first update only fixes the start time: it writes from and reports not finished;
            // 800 ms later the tween reports finished with exactly to.
            EXPECT_FALSE(tween.Update(5000));
            EXPECT_EQ(value, range.from);
            tween.Update(5400);
            EXPECT_TRUE(tween.Update(5800));
            EXPECT_EQ(value, range.to);
        }
    }
}

TEST(EasingTest, WellKnownValues) {
    struct Case {
        int type;
        double x;         // fraction of the duration
        double expected;  // fraction of the way from b to b + c
    };
    // Several in-out entries follow from the in curves at half time: easeinout_quad at 0.25 is
    // half of easein_quad at 0.5 (0.125), easeinout_cubic at 0.75 is 1 minus half of easein_cubic
    // at 0.5 (1 - 0.0625), and easeinout_bounce at 0.25 is half of easein_bounce at 0.5, which is
    // itself 1 - 0.765625.
    const Case cases[] = {
        {kEaseLinear, 0.25, 0.25},
        {31, 0.25, 0.25},  // outside the table: linear
        {-1, 0.75, 0.75},
        {kEaseInQuad, 0.5, 0.25},
        {kEaseOutQuad, 0.5, 0.75},
        {kEaseInCubic, 0.5, 0.125},
        {kEaseOutCubic, 0.5, 0.875},
        {kEaseInQuart, 0.5, 0.0625},
        {kEaseOutQuart, 0.5, 0.9375},
        {kEaseInQuint, 0.5, 0.03125},
        {kEaseOutQuint, 0.5, 0.96875},
        {kEaseInExpo, 0.5, 0.03125},
        {kEaseOutExpo, 0.5, 0.96875},
        {kEaseInCirc, 0.5, 1 - std::sqrt(0.75)},
        {kEaseOutCirc, 0.5, std::sqrt(0.75)},
        {kEaseInSine, 0.5, 1 - std::sqrt(0.5)},
        {kEaseOutSine, 0.5, std::sqrt(0.5)},
        {kEaseInOutSine, 0.25, (1 - std::sqrt(0.5)) / 2},
        {kEaseInOutQuad, 0.25, 0.125},
        {kEaseInOutCubic, 0.75, 0.9375},
        {kEaseInBounce, 0.5, 0.234375},
        {kEaseOutBounce, 0.5, 0.765625},
        {kEaseOutBounce, 0.25, 0.47265625},
        {kEaseOutBounce, 0.8, 0.94},
        {kEaseOutBounce, 0.95, 0.98453125},
        {kEaseInOutBounce, 0.25, 0.1171875},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " at " + std::to_string(c.x));
        EXPECT_NEAR(Ease(c.type, c.x * 1000, 0, 1, 1000), c.expected, 1e-6);
        // The same fractions over a falling range: with b = 50 and c = -200, easein_quad at 0.5
        // gives 50 - 200 * 0.25 = 0; the tolerance of 2e-4 is 1e-6 scaled by the 200-wide range.
        EXPECT_NEAR(Ease(c.type, c.x * 1000, 50, -200, 1000), 50 - 200 * c.expected, 2e-4);
    }
    // Every in-out curve passes the middle of the way at half time.
    for (int type : {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}) {
        EXPECT_NEAR(Ease(type, 500, 0, 1, 1000), 0.5, 1e-7) << "type " << type;
    }
}

// The curve constants are single-precision values: the single-precision pi
// exceeds pi by about 8.742278e-8, which moves the sine in-out curve off 0.5
// at half time by half of sin(that / 2).
TEST(EasingTest, ConstantsHaveSinglePrecision) {
    // Casting the float literal rounds pi to the nearest single-precision value before the
    // subtraction in double.
    const double piError = static_cast<double>(3.14159265358979323846f) - 3.14159265358979323846;
    EXPECT_NEAR(piError, 8.742278e-8, 1e-13);
    EXPECT_NEAR(Ease(kEaseInOutSine, 500, 0, 1, 1000), 0.5 + 0.5 * std::sin(piError / 2), 1e-15);
}

// Samples a 0 -> 100 tween over 1000 ms every 10 ms.
std::vector<int> sample(int type) {
    std::vector<int> values;
    int value = 0;
    TTween<int> tween([&](int v) { value = v; }, 0, 100, 1000, type);
    // Takes 101 samples, t = 0 to 1000 inclusive; the update at 1000 + 0 starts the tween's clock,
    // so the last sample lands exactly on its end.
    for (TweenTime t = 0; t <= 1000; t += 10) {
        tween.Update(1000 + t);
        values.push_back(value);
    }
    return values;
}

TEST(EasingTest, BackCurvesLeaveTheRange) {
    const std::vector<int> out = sample(EasingFromName("easeout_back"));
    EXPECT_GE(*std::max_element(out.begin(), out.end()), 110) << "overshoots past to";
    EXPECT_GE(*std::min_element(out.begin(), out.end()), 0);
    EXPECT_EQ(out.back(), 100);

    const std::vector<int> in = sample(EasingFromName("easein_back"));
    const auto lowest = std::min_element(in.begin(), in.end());
    EXPECT_LE(*lowest, -10) << "dips below from first";
    // The lowest sample must come in the first half of the 101 samples, before index 50.
    EXPECT_LT(lowest - in.begin(), static_cast<long>(in.size() / 2));
    EXPECT_LE(*std::max_element(in.begin(), in.end()), 100);
    EXPECT_EQ(in.back(), 100);

    const std::vector<int> inout = sample(EasingFromName("easeinout_back"));
    EXPECT_LT(*std::min_element(inout.begin(), inout.end()), 0);
    EXPECT_GT(*std::max_element(inout.begin(), inout.end()), 100);
}

TEST(EasingTest, ElasticCurvesOscillateAroundTheirEnds) {
    const std::vector<int> out = sample(kEaseOutElastic);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 100);
    EXPECT_EQ(out.back(), 100);
    const std::vector<int> in = sample(kEaseInElastic);
    EXPECT_LT(*std::min_element(in.begin(), in.end()), 0);
}

}  // namespace
}  // namespace vantrel
