#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct CColor {
    float r = 0, g = 0, b = 0, a = 1;

    static CColor rgb(int hex, float alpha = 1.0f);
    CColor withAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// Linear mix of two colours (alpha included): t = 0 gives `a`, 1 gives `b`.
CColor mix(const CColor& a, const CColor& b, float t);

struct CVec2 {
    float x = 0, y = 0;
};

// A picture in floating point with straight alpha, drawn with anti-aliased
// shapes. Every shape is described by a signed distance (negative inside, in
// pixels) and covers a pixel by the part of it inside the edge, so edges are
// smooth without supersampling. Only IEEE arithmetic and square roots are
// used, so the same calls give the same pixels on every run.
class CCanvas {
  public:
    // A transparent canvas.
    CCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const CColor& at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

    // Distance function: pixel centre (x + 0.5, y + 0.5) → signed distance.
    using Distance = std::function<float(float x, float y)>;
    // Colour function: pixel centre → colour (for gradients inside a shape).
    using Paint = std::function<CColor(float x, float y)>;

    // Every pixel set to `paint`, ignoring what was there.
    void fill(const Paint& paint);
    // The shape inside the box (left, top, right, bottom; clipped to the
    // canvas) composited over the picture with `paint`.
    void draw(float left, float top, float right, float bottom, const Distance& shape,
              const Paint& paint);

    // Convenience shapes, all composited over the picture.
    void circle(float cx, float cy, float radius, const CColor& color);
    void ellipse(float cx, float cy, float rx, float ry, const CColor& color);
    void roundedRect(float left, float top, float right, float bottom, float radius,
                     const CColor& color);
    // A stroke of `width` from a to b with round ends.
    void line(CVec2 a, CVec2 b, float width, const CColor& color);
    // A filled simple polygon (points in order, closed automatically).
    void polygon(const std::vector<CVec2>& points, const CColor& color);
    void polygon(const std::vector<CVec2>& points, const Paint& paint);

    // Source-over compositing of one colour with the given coverage.
    void blend(int x, int y, const CColor& color, float coverage);

  private:
    int m_width;
    int m_height;
    std::vector<CColor> m_pixels;
};

// Signed distances of the basic shapes.
float circleDistance(float x, float y, float cx, float cy, float radius);
// An approximation that is exact on the axes and good enough for edges.
float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float roundedRectDistance(float x, float y, float left, float top, float right, float bottom,
                          float radius);
float segmentDistance(float x, float y, CVec2 a, CVec2 b);
float polygonDistance(float x, float y, const std::vector<CVec2>& points);

// A small deterministic random sequence (xorshift32) for scattered details.
class CRandom {
  public:
    explicit CRandom(uint32_t seed) : m_state(seed ? seed : 1) {}
    uint32_t next();
    // Uniform in [low, high).
    float uniform(float low, float high);

  private:
    uint32_t m_state;
};

}  // namespace vantrel
