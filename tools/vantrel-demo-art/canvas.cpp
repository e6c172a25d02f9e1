/*
 * Rasterises anti-aliased shapes into a width × height buffer of float RGBA pixels. Each shape is
 * a Distance function, negative inside and positive outside, plus a Paint that colours each pixel
 * centre. `draw` turns the distance at each pixel centre into coverage, and `blend` composites the
 * paint over what is already there. The circle, ellipse, rounded-rectangle, line and polygon
 * helpers only wrap `draw` with a bounding box and the matching distance function. CRandom is a
 * seeded xorshift generator, so a given seed always repeats the same sequence.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

// Splits 0xRRGGBB into bytes scaled to 0..1; for example, 0x402a10 gives r ≈ 0.251, g ≈ 0.165 and
// b ≈ 0.063.
CColor CColor::rgb(int hex, float alpha) {
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f,
            static_cast<float>((hex >> 8) & 0xFF) / 255.0f, static_cast<float>(hex & 0xFF) / 255.0f,
            alpha};
}

CColor mix(const CColor& a, const CColor& b, float t) {
    // Clamping makes positions outside 0..1 hold the end colours, which gradient callers rely on.
    // All four channels, alpha included, are interpolated.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Pixels are stored row-major and start fully transparent black.
CCanvas::CCanvas(int width, int height)
    : m_width(width),
      m_height(height),
      m_pixels(static_cast<size_t>(width) * height, CColor{0, 0, 0, 0}) {}

// Overwrites every pixel without blending, sampling the paint at pixel centres.
void CCanvas::fill(const Paint& paint) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_pixels[static_cast<size_t>(y) * m_width + x] =
                paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

// Straight-alpha "over" compositing, where coverage scales the source alpha. For example, black at
// a 0.5 over opaque white gives sa 0.5, da 0.5, outA 1 and r = 0.5.
void CCanvas::blend(int x, int y, const CColor& color, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    const float sa = std::clamp(color.a * coverage, 0.0f, 1.0f);
    if (sa <= 0.0f) return;
    CColor& d = m_pixels[static_cast<size_t>(y) * m_width + x];
    const float da = d.a * (1.0f - sa);
    const float outA = sa + da;
    if (outA <= 0.0f) {
        d = CColor{0, 0, 0, 0};
        return;
    }
    d.r = (color.r * sa + d.r * da) / outA;
    d.g = (color.g * sa + d.g * da) / outA;
    d.b = (color.b * sa + d.b * da) / outA;
    d.a = outA;
}

// The box is widened by one pixel and clipped to the canvas. Any part of the shape outside the box
// is never drawn, so callers must pass a box that encloses the shape.
void CCanvas::draw(float left, float top, float right, float bottom, const Distance& shape,
                   const Paint& paint) {
    // One pixel of margin for the anti-aliased edge.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
    const int x1 = std::min(m_width - 1, static_cast<int>(std::ceil(right)) + 1);
    const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(bottom)) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The part of the pixel inside the edge, for an edge crossing it straight.
            const float coverage = std::clamp(0.5f - shape(px, py), 0.0f, 1.0f);
            // The paint is only evaluated for pixels that get some coverage.
            if (coverage > 0.0f) blend(x, y, paint(px, py), coverage);
        }
    }
}

namespace {
CCanvas::Paint solid(const CColor& color) {
    return [color](float, float) { return color; };
}
}  // namespace

void CCanvas::circle(float cx, float cy, float radius, const CColor& color) {
    draw(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [=](float x, float y) { return circleDistance(x, y, cx, cy, radius); }, solid(color));
}

void CCanvas::ellipse(float cx, float cy, float rx, float ry, const CColor& color) {
    draw(
        cx - rx, cy - ry, cx + rx, cy + ry,
        [=](float x, float y) { return ellipseDistance(x, y, cx, cy, rx, ry); }, solid(color));
}

void CCanvas::roundedRect(float left, float top, float right, float bottom, float radius,
                          const CColor& color) {
    draw(
        left, top, right, bottom,
        [=](float x, float y) {
            return roundedRectDistance(x, y, left, top, right, bottom, radius);
        },
        solid(color));
}

void CCanvas::line(CVec2 a, CVec2 b, float width, const CColor& color) {
    const float h = width / 2;
    // Distance to the segment minus half the width gives a capsule with round ends, and the box
    // grows by that half-width.
    draw(
        std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h,
        std::max(a.y, b.y) + h, [=](float x, float y) { return segmentDistance(x, y, a, b) - h; },
        solid(color));
}

void CCanvas::polygon(const std::vector<CVec2>& points, const CColor& color) {
    polygon(points, solid(color));
}

void CCanvas::polygon(const std::vector<CVec2>& points, const Paint& paint) {
    // Fewer than three points draws nothing; otherwise the vertices' extent becomes the bounding
    // box.
    if (points.size() < 3) return;
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const CVec2& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    draw(
        left, top, right, bottom,
        [&points](float x, float y) { return polygonDistance(x, y, points); }, paint);
}

float circleDistance(float x, float y, float cx, float cy, float radius) {
    const float dx = x - cx, dy = y - cy;
    return std::sqrt(dx * dx + dy * dy) - radius;
}

// An approximation: k is the point's distance in radius units, with 1 on the outline, scaled by
// the ellipse's radius in that direction. It is exact for circles. With rx 42, ry 24 and a point
// 84 px to the right, k is 2 and the result is 42. The centre returns -min(rx, ry) rather than
// dividing by zero.
float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
    const float nx = (x - cx) / rx, ny = (y - cy) / ry;
    const float k = std::sqrt(nx * nx + ny * ny);
    if (k == 0.0f) return -std::min(rx, ry);
    // The normalised distance scaled by the radius in the point's direction.
    const float dirX = nx / k * rx, dirY = ny / k * ry;
    return (k - 1.0f) * std::sqrt(dirX * dirX + dirY * dirY);
}

float roundedRectDistance(float x, float y, float left, float top, float right, float bottom,
                          float radius) {
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // These are the half-extents of the inner box left after removing the corner radius.
    const float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // Outside the box, the length of (ox, oy) measures to the nearest edge or corner; inside,
    // max(qx, qy) is negative. Subtracting the radius rounds the corners. At the centre of a 10 ×
    // 10 box with radius 0, q is (-5, -5), giving -5.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segmentDistance(float x, float y, CVec2 a, CVec2 b) {
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float apx = x - a.x, apy = y - a.y;
    const float len2 = abx * abx + aby * aby;
    // t is clamped so points beyond either end measure to the endpoint; a zero-length segment
    // measures to `a`.
    const float t = len2 > 0.0f ? std::clamp((apx * abx + apy * aby) / len2, 0.0f, 1.0f) : 0.0f;
    const float dx = apx - abx * t, dy = apy - aby * t;
    return std::sqrt(dx * dx + dy * dy);
}

float polygonDistance(float x, float y, const std::vector<CVec2>& points) {
    float nearest = 1e30f;
    bool inside = false;
    // j starts at the last vertex, so the edge from the last point back to the first closes the
    // polygon.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const CVec2 a = points[j], b = points[i];
        nearest = std::min(nearest, segmentDistance(x, y, a, b));
        // Even-odd crossing test along a horizontal ray to the right.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    // The sign comes from even-odd parity, so an area covered twice by a self-crossing outline
    // counts as outside.
    return inside ? -nearest : nearest;
}

// Each call applies three xor-shift steps to the state and returns the new state.
uint32_t CRandom::next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

float CRandom::uniform(float low, float high) {
    // The top 24 bits divided by 2^24 give a fraction in [0, 1), which is scaled into [low, high);
    // for example, 8388608 gives 0.5, the midpoint.
    return low + (high - low) * static_cast<float>(next() >> 8) / 16777216.0f;
}

}  // namespace vantrel
