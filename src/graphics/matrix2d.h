#pragma once

namespace vantrel {

// 2-D affine matrix: x' = a*x + b*y + tx, y' = c*x + d*y + ty.
// Every operation is applied on the right, in local coordinates, and snaps
// each value whose magnitude is below 2^-23 to zero afterwards.
class CMatrix2D {
  public:
    static constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23

    CMatrix2D() = default;
    CMatrix2D(float a, float b, float tx, float c, float d, float ty)
        : a(a), b(b), tx(tx), c(c), d(d), ty(ty) {}

    void Translate(float dx, float dy);
    void Scale(float sx, float sy);
    // Rotation by `radians`, clockwise on a y-down screen.
    void Rotate(float radians);
    // Replaces the matrix by its inverse; a singular matrix stays unchanged.
    void Inverse();
    CMatrix2D Inversed() const {
        CMatrix2D m = *this;
        m.Inverse();
        return m;
    }

    void TransformPoint(float x, float y, float& ox, float& oy) const {
        ox = a * x + b * y + tx;
        oy = c * x + d * y + ty;
    }

    // Every value differs by less than 2^-23.
    bool operator==(const CMatrix2D& o) const;
    bool operator!=(const CMatrix2D& o) const { return !(*this == o); }
    // a, b, c and d differ by less than 2^-23.
    bool LinearEquals(const CMatrix2D& o) const;
    // a = 1, b = 0, c = 0, d = 1 exactly.
    bool IsTranslation() const { return a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f; }

    float a = 1.0f;
    float b = 0.0f;
    float tx = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float ty = 0.0f;

  private:
    void Snap();
};

}  // namespace vantrel
