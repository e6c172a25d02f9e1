/*
 * Evaluates the tween easing curves and maps them to and from their attribute names. Ease picks a
 * curve by number and computes it from two fractions of the pass: x, the share of the duration
 * gone, and u, the same share on a 0-2 scale. The in-out curves use u to run an in shape over the
 * first half and an out shape over the second, each with half the change. The three bounce curves
 * derive from one shared out shape, and the name table is indexed by curve number.
 */
#include "graphics/tween/easing.h"

#include <array>
#include <cmath>

namespace vantrel {
namespace {

// The curve constants are single-precision values widened to double; the
// arithmetic itself is done in double precision. This keeps the curves
// bit-compatible with the values that games were authored against.
constexpr double single(float value) {
    return static_cast<double>(value);
}

constexpr double kBackOvershoot = single(1.70158f);
constexpr double kBackInOutFactor = single(1.525f);
constexpr double kElasticPeriod = single(0.3f);
constexpr double kElasticInOutPeriod = single(0.45f);
// These values are rounded through float, so kPi and its multiples are not the closest double
// values to pi; the sine and elastic curves use them as they are.
constexpr double kPi = single(3.14159265358979323846f);
constexpr double kHalfPi = single(1.57079632679489661923f);
constexpr double kTwoPi = single(6.28318530717958647692f);

constexpr double kBounce1 = single(1.0f / 2.75f);
constexpr double kBounce2 = single(2.0f / 2.75f);
constexpr double kBounce3 = single(2.5f / 2.75f);
constexpr double kBounceOffset1 = single(1.5f / 2.75f);
constexpr double kBounceOffset2 = single(2.25f / 2.75f);
constexpr double kBounceOffset3 = single(2.625f / 2.75f);

// Entry i names curve i. Entry 0 is empty and is never matched, since the lookup starts at 1.
constexpr std::array<std::string_view, kEasingCount> kNames = {
    "",
    "easein_quad",
    "easeout_quad",
    "easeinout_quad",
    "easein_cubic",
    "easeout_cubic",
    "easeinout_cubic",
    "easein_quart",
    "easeout_quart",
    "easeinout_quart",
    "easein_quint",
    "easeout_quint",
    "easeinout_quint",
    "easein_expo",
    "easeout_expo",
    "easeinout_expo",
    "easein_circ",
    "easeout_circ",
    "easeinout_circ",
    "easein_sine",
    "easeout_sine",
    "easeinout_sine",
    "easein_back",
    "easeout_back",
    "easeinout_back",
    "easein_elastic",
    "easeout_elastic",
    "easeinout_elastic",
    "easein_bounce",
    "easeout_bounce",
    "easeinout_bounce",
};

// The bounce-out shape shared by the three bounce curves.
double bounce(double t, double b, double c, double d) {
    // Four parabolic arcs over x = t / d. At x = 1 the last arc gives about b + c: w is then 0.125
    // / 2.75, and 7.5625 * w * w is 0.015625.
    double x = t / d;
    if (x < kBounce1) return c * 7.5625 * x * x + b;
    if (x < kBounce2) {
        double w = x - kBounceOffset1;
        return c * (7.5625 * w * w + 0.75) + b;
    }
    if (x < kBounce3) {
        double w = x - kBounceOffset2;
        return c * (7.5625 * w * w + 0.9375) + b;
    }
    double w = x - kBounceOffset3;
    return c * (7.5625 * w * w + 0.984375) + b;
}

}  // namespace

double Ease(int type, double t, double b, double c, double d) {
    const double x = t / d;
    // u runs from 0 to 2 over the pass. For t = 30 and d = 40, x is 0.75 and u is 1.5.
    const double u = t / (d / 2);
    const double half = c * 0.5;
    switch (type) {
        case kEaseInQuad:
            return c * x * x + b;
        case kEaseOutQuad:
            return -c * x * (x - 2) + b;
        case kEaseInOutQuad: {
            if (u < 1) return half * u * u + b;
            // In the second half with u = 1.5, w is 0.5 and the result is b + 0.875 * c.
            double w = u - 1;
            return -half * (w * (w - 2) - 1) + b;
        }
        case kEaseInCubic:
            return c * x * x * x + b;
        case kEaseOutCubic: {
            double y = x - 1;
            return c * (y * y * y + 1) + b;
        }
        case kEaseInOutCubic: {
            if (u < 1) return half * u * u * u + b;
            double w = u - 2;
            return half * (w * w * w + 2) + b;
        }
        case kEaseInQuart:
            return c * x * x * x * x + b;
        case kEaseOutQuart: {
            double y = x - 1;
            return -c * (y * y * y * y - 1) + b;
        }
        case kEaseInOutQuart: {
            if (u < 1) return half * u * u * u * u + b;
            double w = u - 2;
            return -half * (w * w * w * w - 2) + b;
        }
        case kEaseInQuint:
            return c * x * x * x * x * x + b;
        case kEaseOutQuint: {
            double y = x - 1;
            return c * (y * y * y * y * y + 1) + b;
        }
        case kEaseInOutQuint: {
            if (u < 1) return half * u * u * u * u * u + b;
            double w = u - 2;
            return half * (w * w * w * w * w + 2) + b;
        }
        case kEaseInExpo:
            // The formula gives c / 1024 rather than 0 at t = 0, so the start is returned exactly.
            if (t == 0) return b;
            return c * std::pow(2.0, 10 * (x - 1)) + b;
        case kEaseOutExpo:
            // Likewise, the formula stops c / 1024 short of the end at t = d.
            if (t == d) return b + c;
            return c * (1 - std::pow(2.0, -10 * x)) + b;
        case kEaseInOutExpo:
            if (t == 0) return b;
            if (t == d) return b + c;
            if (u < 1) return half * std::pow(2.0, 10 * (u - 1)) + b;
            return half * (2 - std::pow(2.0, -10 * (u - 1))) + b;
        case kEaseInCirc:
            return -c * (std::sqrt(1 - x * x) - 1) + b;
        case kEaseOutCirc: {
            double y = x - 1;
            return c * std::sqrt(1 - y * y) + b;
        }
        case kEaseInOutCirc: {
            if (u < 1) return -half * (std::sqrt(1 - u * u) - 1) + b;
            double w = u - 2;
            return half * (std::sqrt(1 - w * w) + 1) + b;
        }
        case kEaseInSine:
            return c - c * std::cos(x * kHalfPi) + b;
        case kEaseOutSine:
            return c * std::sin(x * kHalfPi) + b;
        case kEaseInOutSine:
            // Uses x rather than u, because a single cosine half-wave already runs from b to b +
            // c.
            return -half * (std::cos(kPi * x) - 1) + b;
        case kEaseInBack: {
            const double s = kBackOvershoot;
            // At x = 1 the bracket is (s + 1) - s = 1, so the curve lands on b + c after dipping
            // below b.
            return c * x * x * ((s + 1) * x - s) + b;
        }
        case kEaseOutBack: {
            const double s = kBackOvershoot;
            double y = x - 1;
            return c * (y * y * ((s + 1) * y + s) + 1) + b;
        }
        case kEaseInOutBack: {
            // The in-out form uses a larger overshoot, the product of the two constants.
            const double s = kBackOvershoot * kBackInOutFactor;
            if (u < 1) return half * (u * u * ((s + 1) * u - s)) + b;
            double w = u - 2;
            return half * (w * w * ((s + 1) * w + s) + 2) + b;
        }
        case kEaseInElastic: {
            if (t == 0) return b;
            // The end is tested on x rather than t. The oscillation has period p = 0.3 * d,
            // shifted by s = p / 4.
            if (x == 1) return b + c;
            const double p = kElasticPeriod * d;
            const double a = c;
            const double s = p / 4;
            double y = x - 1;
            return b - a * std::pow(2.0, 10 * y) * std::sin((y * d - s) * kTwoPi / p);
        }
        case kEaseOutElastic: {
            if (t == 0) return b;
            if (x == 1) return b + c;
            const double p = kElasticPeriod * d;
            const double a = c;
            const double s = p / 4;
            return a * std::pow(2.0, -10 * x) * std::sin((x * d - s) * kTwoPi / p) + c + b;
        }
        case kEaseInOutElastic: {
            if (t == 0) return b;
            // u == 2 marks the end of the pass. The in-out period is 0.45 * d, and each half
            // carries half the amplitude.
            if (u == 2) return b + c;
            const double p = kElasticInOutPeriod * d;
            const double a = c;
            const double s = p / 4;
            double y = u - 1;
            if (u < 1)
                return b - 0.5 * a * std::pow(2.0, 10 * y) * std::sin((y * d - s) * kTwoPi / p);
            return 0.5 * a * std::pow(2.0, -10 * y) * std::sin((y * d - s) * kTwoPi / p) + c + b;
        }
        case kEaseInBounce:
            // Mirrors bounce-out in both time and value: the pass is read backwards and subtracted
            // from the change.
            return c - bounce(d - t, 0, c, d) + b;
        case kEaseOutBounce:
            return bounce(t, b, c, d);
        case kEaseInOutBounce:
            // Each half runs a bounce over doubled time with half the change, so the second half
            // starts from b + c / 2.
            if (t < d / 2) return 0.5 * (c - bounce(d - 2 * t, 0, c, d)) + b;
            return 0.5 * bounce(2 * t - d, 0, c, d) + 0.5 * c + b;
        default:
            // Type 0 and every unlisted number land here as the straight line b + t * c / d.
            return b + t * (c / d);
    }
}

int EasingFromName(std::string_view name) {
    // A linear search over entries 1-30; an unknown name yields linear, like an empty one.
    if (name.empty()) return kEaseLinear;
    for (int type = 1; type < kEasingCount; ++type) {
        if (kNames[type] == name) return type;
    }
    return kEaseLinear;
}

std::string_view EasingName(int type) {
    if (type < 1 || type >= kEasingCount) return "";
    return kNames[type];
}

}  // namespace vantrel
