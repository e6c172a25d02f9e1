// The three backgrounds: a meadow by day and at sunset (the same scene in two
// palettes, so that a crossfade between them reads as time passing) and the
// night sky of the title screen.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "demo_art.h"

namespace vantrel {

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 600;

using Stops = std::vector<std::pair<float, CColor>>;

// Colour at t along gradient stops given in ascending order.
CColor gradient(const Stops& stops, float t) {
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            const float span = stops[i].first - stops[i - 1].first;
            return mix(stops[i - 1].second, stops[i].second, (t - stops[i - 1].first) / span);
        }
    }
    return stops.back().second;
}

// A smooth bump of height 1 at t = 0 falling to 0 at |t| = 1 (polynomial, so
// the same on every machine).
float bump(float t) {
    if (t <= -1.0f || t >= 1.0f) return 0.0f;
    const float u = 1.0f - t * t;
    return u * u;
}

struct CBump {
    float centre, halfWidth, height;
};

// A hill line: `base` minus the bumps, y of the ridge at x.
float ridge(float x, float base, const std::vector<CBump>& bumps) {
    float y = base;
    for (const CBump& b : bumps) y -= b.height * bump((x - b.centre) / b.halfWidth);
    return y;
}

// Fills everything below a ridge, lighter along the ridge and darker below.
void hills(CCanvas& canvas, float base, const std::vector<CBump>& bumps, const CColor& top,
           const CColor& bottom) {
    float highest = base;
    for (int x = 0; x < kWidth; ++x) highest = std::min(highest, ridge(x + 0.5f, base, bumps));
    canvas.draw(
        0, highest, kWidth, kHeight, [&](float x, float y) { return ridge(x, base, bumps) - y; },
        [&](float, float y) { return mix(top, bottom, (y - highest) / (kHeight - highest)); });
}

// A cloud made of overlapping ellipses drawn as one shape, shaded towards its base.
void cloud(CCanvas& canvas, float cx, float cy, float scale, const CColor& light,
           const CColor& shade) {
    const std::vector<std::pair<CVec2, CVec2>> puffs = {
        {{-60, 8}, {42, 24}}, {{-20, -10}, {46, 34}}, {{28, -4}, {44, 30}},
        {{66, 10}, {36, 20}}, {{0, 14}, {80, 20}},
    };
    float top = cy, bottom = cy;
    for (const auto& [c, r] : puffs) {
        top = std::min(top, cy + (c.y - r.y) * scale);
        bottom = std::max(bottom, cy + (c.y + r.y) * scale);
    }
    canvas.draw(
        cx - 110 * scale, top, cx + 110 * scale, bottom,
        [&](float x, float y) {
            float d = 1e30f;
            for (const auto& [c, r] : puffs)
                d = std::min(d, ellipseDistance(x, y, cx + c.x * scale, cy + c.y * scale,
                                                r.x * scale, r.y * scale));
            return d;
        },
        [&](float, float y) { return mix(light, shade, (y - top) / (bottom - top) * 0.8f); });
}

// A soft radial glow: opaque-ish in the middle, fading to nothing at `radius`.
void glow(CCanvas& canvas, float cx, float cy, float radius, const CColor& color, float strength) {
    canvas.draw(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [=](float x, float y) { return circleDistance(x, y, cx, cy, radius); },
        [=](float x, float y) {
            const float dx = x - cx, dy = y - cy;
            const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / radius);
            return color.withAlpha(strength * t * t);
        });
}

struct CPalette {
    Stops sky;
    CColor cloudLight, cloudShade;
    bool sun;
    CColor sunColor, sunGlow;
    CColor farTop, farBottom, midTop, midBottom, nearTop, nearBottom;
    CColor pathNear, pathFar;
    CColor trunk, leafDark, leafLight;
    CColor flowers[3];
};

// The meadow: sky, clouds, three rows of hills, a path to the horizon, a tree
// on the left and flowers in the grass.
CCanvas meadow(const CPalette& p) {
    CCanvas canvas(kWidth, kHeight);
    canvas.fill([&](float, float y) { return gradient(p.sky, y / kHeight); });
    if (p.sun) {
        glow(canvas, 540, 392, 260, p.sunGlow, 0.55f);
        canvas.circle(540, 392, 42, p.sunColor);
    }
    cloud(canvas, 170, 110, 1.0f, p.cloudLight, p.cloudShade);
    cloud(canvas, 560, 70, 0.7f, p.cloudLight, p.cloudShade);
    cloud(canvas, 690, 190, 0.55f, p.cloudLight, p.cloudShade);

    hills(canvas, 420, {{90, 160, 70}, {330, 140, 40}, {610, 190, 85}, {800, 120, 30}}, p.farTop,
          p.farBottom);
    hills(canvas, 460, {{0, 220, 40}, {260, 200, 55}, {520, 150, 25}, {760, 230, 60}}, p.midTop,
          p.midBottom);
    hills(canvas, 505, {{150, 300, 45}, {600, 260, 30}}, p.nearTop, p.nearBottom);

    // The path narrows towards a point on the far hills.
    canvas.polygon({{330, 600}, {600, 600}, {430, 470}, {418, 462}},
                   [&](float, float y) { return mix(p.pathFar, p.pathNear, (y - 462) / 138); });

    // The tree: a trunk with two branches and a crown of overlapping circles.
    canvas.polygon({{92, 560},
                    {128, 560},
                    {120, 420},
                    {150, 380},
                    {140, 374},
                    {112, 404},
                    {100, 370},
                    {90, 376},
                    {100, 420}},
                   p.trunk);
    const std::vector<CVec2> crown = {{60, 330},  {110, 300}, {165, 320}, {80, 380},
                                      {140, 372}, {190, 360}, {40, 372},  {112, 352}};
    const std::vector<float> radii = {52, 58, 50, 46, 48, 38, 34, 50};
    canvas.draw(
        0, 240, 250, 440,
        [&](float x, float y) {
            float d = 1e30f;
            for (size_t i = 0; i < crown.size(); ++i)
                d = std::min(d, circleDistance(x, y, crown[i].x, crown[i].y, radii[i]));
            return d;
        },
        [&](float x, float y) {
            return mix(p.leafLight, p.leafDark, ((x - 40) + (y - 250)) / 300);
        });

    CRandom random(20240611);
    for (int i = 0; i < 90; ++i) {
        const float x = random.uniform(0, kWidth);
        const float y = random.uniform(512, 596);
        if (x > 300 && x < 620 && y > 540) continue;  // not on the path
        const CColor& c = p.flowers[random.next() % 3];
        canvas.circle(x, y, random.uniform(1.6f, 3.2f), c);
    }
    return canvas;
}
}  // namespace

CCanvas drawDayBackground() {
    CPalette p;
    p.sky = {{0.0f, CColor::rgb(0x3f8fe8)},
             {0.45f, CColor::rgb(0x8cc8ff)},
             {0.7f, CColor::rgb(0xdcf1ff)}};
    p.cloudLight = CColor::rgb(0xffffff, 0.95f);
    p.cloudShade = CColor::rgb(0xc8daf0, 0.95f);
    p.sun = false;
    p.farTop = CColor::rgb(0xa8c4e0);
    p.farBottom = CColor::rgb(0x8fb0d0);
    p.midTop = CColor::rgb(0x8fd07a);
    p.midBottom = CColor::rgb(0x6cb45e);
    p.nearTop = CColor::rgb(0x74c062);
    p.nearBottom = CColor::rgb(0x4e9a48);
    p.pathNear = CColor::rgb(0xf0dfae);
    p.pathFar = CColor::rgb(0xd8c896);
    p.trunk = CColor::rgb(0x7a5236);
    p.leafDark = CColor::rgb(0x2f7a3a);
    p.leafLight = CColor::rgb(0x6cc25c);
    p.flowers[0] = CColor::rgb(0xffffff);
    p.flowers[1] = CColor::rgb(0xffd84a);
    p.flowers[2] = CColor::rgb(0xff8fb4);
    return meadow(p);
}

CCanvas drawEveningBackground() {
    CPalette p;
    p.sky = {{0.0f, CColor::rgb(0x2a2460)},
             {0.3f, CColor::rgb(0x74488c)},
             {0.52f, CColor::rgb(0xe8706a)},
             {0.7f, CColor::rgb(0xffc47c)}};
    p.cloudLight = CColor::rgb(0xffc2a6, 0.9f);
    p.cloudShade = CColor::rgb(0xa45c88, 0.9f);
    p.sun = true;
    p.sunColor = CColor::rgb(0xfff2b8);
    p.sunGlow = CColor::rgb(0xffb070);
    p.farTop = CColor::rgb(0x9a6a8e);
    p.farBottom = CColor::rgb(0x7e5680);
    p.midTop = CColor::rgb(0x6a4a78);
    p.midBottom = CColor::rgb(0x563c66);
    p.nearTop = CColor::rgb(0x4a3660);
    p.nearBottom = CColor::rgb(0x2e2242);
    p.pathNear = CColor::rgb(0xb08a86);
    p.pathFar = CColor::rgb(0x8a6a7c);
    p.trunk = CColor::rgb(0x2c1e2e);
    p.leafDark = CColor::rgb(0x2a1e3a);
    p.leafLight = CColor::rgb(0x4c3a5c);
    p.flowers[0] = CColor::rgb(0xe8d0e0);
    p.flowers[1] = CColor::rgb(0xf0b070);
    p.flowers[2] = CColor::rgb(0xd87aa0);
    return meadow(p);
}

CCanvas drawTitleBackground() {
    CCanvas canvas(kWidth, kHeight);
    const Stops sky = {{0.0f, CColor::rgb(0x080c26)},
                       {0.45f, CColor::rgb(0x2a2458)},
                       {0.68f, CColor::rgb(0x7a3f78)},
                       {0.8f, CColor::rgb(0xd07a8e)}};
    canvas.fill([&](float, float y) { return gradient(sky, y / kHeight); });

    CRandom random(7);
    for (int i = 0; i < 160; ++i) {
        const float x = random.uniform(0, kWidth);
        const float y = random.uniform(0, 400);
        // Fainter towards the horizon glow.
        const float alpha = random.uniform(0.35f, 1.0f) * (1.0f - y / 520);
        canvas.circle(x, y, random.uniform(0.6f, 1.5f), CColor::rgb(0xfff8e8, alpha));
    }
    // A few bright stars with a cross of light.
    const CVec2 bright[] = {{120, 80}, {300, 160}, {470, 60}, {730, 250}, {60, 260}};
    for (const CVec2& s : bright) {
        glow(canvas, s.x, s.y, 10, CColor::rgb(0xfff4d0), 0.6f);
        canvas.line({s.x - 9, s.y}, {s.x + 9, s.y}, 1.2f, CColor::rgb(0xfff8e8, 0.8f));
        canvas.line({s.x, s.y - 9}, {s.x, s.y + 9}, 1.2f, CColor::rgb(0xfff8e8, 0.8f));
        canvas.circle(s.x, s.y, 2.0f, CColor::rgb(0xffffff));
    }

    // The moon with its glow, and a darker disc offset to leave a crescent.
    glow(canvas, 700, 86, 130, CColor::rgb(0xffe6c0), 0.35f);
    canvas.draw(
        650, 36, 750, 136,
        [](float x, float y) {
            return std::max(circleDistance(x, y, 700, 86, 44), -circleDistance(x, y, 720, 74, 39));
        },
        [](float, float) { return CColor::rgb(0xfff1d2); });

    hills(canvas, 470, {{120, 220, 70}, {420, 180, 35}, {700, 200, 80}}, CColor::rgb(0x3a2a5c),
          CColor::rgb(0x2a1e48));
    hills(canvas, 530, {{0, 260, 50}, {330, 240, 60}, {650, 220, 30}}, CColor::rgb(0x1e1638),
          CColor::rgb(0x120c26));

    // A small house on the far hill with one lit window.
    canvas.polygon({{600, 418}, {648, 418}, {648, 386}, {624, 366}, {600, 386}},
                   CColor::rgb(0x1a1232));
    canvas.roundedRect(617, 393, 631, 407, 1.5f, CColor::rgb(0xffd27a));
    glow(canvas, 624, 400, 26, CColor::rgb(0xffc060), 0.35f);
    return canvas;
}

}  // namespace vantrel
