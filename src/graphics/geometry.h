#pragma once

namespace vantrel {

// A position on the integer pixel grid.
class IPoint {
  public:
    virtual ~IPoint() = default;
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
};

// An extent in whole pixels.
class ISize {
  public:
    virtual ~ISize() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

// A rectangle: its position (the top-left corner) and its extent, plus the
// inclusive edges.
class IRect : public IPoint, public ISize {
  public:
    virtual int GetLeft() const = 0;
    virtual int GetTop() const = 0;
    virtual int GetRight() const = 0;
    virtual int GetBottom() const = 0;
};

class CPoint : public IPoint {
  public:
    CPoint() = default;
    CPoint(int x, int y) : x(x), y(y) {}

    int GetX() const override { return x; }
    int GetY() const override { return y; }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }

    int x = 0;
    int y = 0;
};

// Integer rectangle whose edges are inclusive: right = left + width - 1 and
// bottom = top + height - 1 hold after every change.
class CRect : public IRect {
  public:
    CRect() = default;
    static CRect FromSize(int left, int top, int width, int height);
    static CRect FromEdges(int left, int top, int right, int bottom);

    int GetX() const override { return m_left; }
    int GetY() const override { return m_top; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetLeft() const override { return m_left; }
    int GetTop() const override { return m_top; }
    int GetRight() const override { return m_right; }
    int GetBottom() const override { return m_bottom; }

    // Each edge setter either keeps the size (the opposite edge moves along) or
    // keeps the opposite edge (the size changes).
    void SetLeft(int value, bool keepSize = true);
    void SetTop(int value, bool keepSize = true);
    void SetRight(int value, bool keepSize = true);
    void SetBottom(int value, bool keepSize = true);
    // Size setters keep the left and top edges.
    void SetWidth(int value);
    void SetHeight(int value);

    long long Area() const { return static_cast<long long>(m_width) * m_height; }
    // No pixels: width or height not positive.
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    // All four values zero (the "no rectangle given" marker of a source rectangle).
    bool IsZero() const { return m_left == 0 && m_top == 0 && m_width == 0 && m_height == 0; }
    // The common part of two rectangles; empty (all zero) when they do not meet.
    CRect Intersect(const CRect& other) const;

    bool operator==(const CRect& o) const {
        return m_left == o.m_left && m_top == o.m_top && m_width == o.m_width &&
               m_height == o.m_height;
    }

  private:
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int m_right = -1;
    int m_bottom = -1;
};

}  // namespace vantrel
