#pragma once

#include <string_view>

namespace vantrel {

// Easing curves of tweens, numbered 0-30. Type 0 and every number outside
// 1-30 is linear. Each curve maps the elapsed time t of a pass lasting d
// (d > 0, 0 <= t <= d) to a value between the start b and b + c, the change
// c; overshooting curves (back, elastic) leave that range in between.
inline constexpr int kEasingCount = 31;

enum EasingType : int {
    kEaseLinear = 0,
    kEaseInQuad,
    kEaseOutQuad,
    kEaseInOutQuad,
    kEaseInCubic,
    kEaseOutCubic,
    kEaseInOutCubic,
    kEaseInQuart,
    kEaseOutQuart,
    kEaseInOutQuart,
    kEaseInQuint,
    kEaseOutQuint,
    kEaseInOutQuint,
    kEaseInExpo,
    kEaseOutExpo,
    kEaseInOutExpo,
    kEaseInCirc,
    kEaseOutCirc,
    kEaseInOutCirc,
    kEaseInSine,
    kEaseOutSine,
    kEaseInOutSine,
    kEaseInBack,
    kEaseOutBack,
    kEaseInOutBack,
    kEaseInElastic,
    kEaseOutElastic,
    kEaseInOutElastic,
    kEaseInBounce,
    kEaseOutBounce,
    kEaseInOutBounce,
};

// The eased value of curve `type` at time t: b at the start, b + c at t = d.
double Ease(int type, double t, double b, double c, double d);

// The curve named by a scenario's "ease" attribute ("easein_quad" ...
// "easeinout_bounce"); an empty or unknown name is linear (0).
int EasingFromName(std::string_view name);

// The attribute name of curve `type`; "" for linear and for numbers outside 1-30.
std::string_view EasingName(int type);

}  // namespace vantrel
