// The pictures of the demo's movie layer: fireflies rising over the evening
// meadow. Each frame is drawn on its own; vantrel-mja joins them into
// movie/fireflies.mja.
#include <algorithm>
#include <cmath>

#include "demo_art.h"

namespace vantrel {

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kFlies = 9;
constexpr float kPi = 3.14159265f;
}  // namespace

int fireflyFrameCount() {
    return 30;
}

CCanvas drawFireflyFrame(int index) {
    CCanvas canvas(kWidth, kHeight);
    const float t = float(index) / float(fireflyFrameCount() - 1);  // 0..1
    CRandom random(20240611);
    for (int fly = 0; fly < kFlies; ++fly) {
        const float x0 = random.uniform(30, kWidth - 30);
        const float y0 = random.uniform(90, kHeight - 20);
        const float rise = random.uniform(40, 80);
        const float phase = random.uniform(0, 2 * kPi);
        const float start = random.uniform(0, 0.35f);
        const float length = random.uniform(0.45f, 0.65f);
        // Each fly glows up and fades out within its part of the movie, so
        // the last frame is empty.
        const float local = (t - start) / length;
        if (local <= 0 || local >= 1) continue;
        const float light = std::sin(kPi * local);
        const float x = x0 + 14 * std::sin(phase + 5 * local);
        const float y = y0 - rise * local;
        canvas.draw(
            x - 14, y - 14, x + 14, y + 14,
            [x, y](float px, float py) { return circleDistance(px, py, x, y, 12); },
            [x, y, light](float px, float py) {
                const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
                const float glow = std::max(0.0f, 1 - d / 12);
                return CColor::rgb(0xfff3a0, light * glow * glow);
            });
        canvas.circle(x, y, 2.2f, CColor::rgb(0xfffbe0, light));
    }
    return canvas;
}

}  // namespace vantrel
