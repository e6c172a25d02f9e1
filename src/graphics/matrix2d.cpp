/*
 * Implements the in-place operations of the affine matrix. Translate, Scale, Rotate and Inverse
 * each rewrite the six fields as a product with a local-space transform on the right, then call
 * Snap, which zeroes any field whose magnitude is below kEpsilon. The comparisons use the same
 * epsilon on each field separately.
 */
#include "graphics/matrix2d.h"

#include <cmath>

namespace vantrel {

namespace {
void snapValue(float& v) {
    if (std::fabs(v) < CMatrix2D::kEpsilon) v = 0.0f;
}
bool near(float x, float y) {
    return std::fabs(x - y) < CMatrix2D::kEpsilon;
}
}  // namespace

void CMatrix2D::Snap() {
    snapValue(a);
    snapValue(b);
    snapValue(tx);
    snapValue(c);
    snapValue(d);
    snapValue(ty);
}

void CMatrix2D::Translate(float dx, float dy) {
    // The offset goes through the linear part before it is added, so it is measured in local
    // units: a = 2, b = 0, dx = 3 gives tx += 6.
    tx += a * dx + b * dy;
    ty += c * dx + d * dy;
    Snap();
}

void CMatrix2D::Scale(float sx, float sy) {
    // Right-multiplying by diag(sx, sy) scales columns: a and c by sx, b and d by sy, while tx and
    // ty stay.
    a *= sx;
    b *= sy;
    c *= sx;
    d *= sy;
    Snap();
}

void CMatrix2D::Rotate(float radians) {
    const float s = std::sin(radians);
    const float k = std::cos(radians);
    // The old a, b, c and d feed all four results, so they are kept in temporaries until every new
    // value is computed.
    const float na = a * k + b * s;
    const float nb = b * k - a * s;
    const float nc = c * k + d * s;
    const float nd = d * k - c * s;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    Snap();
}

void CMatrix2D::Inverse() {
    const float det = a * d - b * c;
    // Only an exactly zero determinant leaves the matrix unchanged.
    if (det == 0.0f) return;
    const float ia = d / det;
    const float ib = -b / det;
    const float ic = -c / det;
    const float id = a / det;
    // The inverse offset is -(A^-1 t), built from the new linear part.
    const float itx = -(ia * tx + ib * ty);
    const float ity = -(ic * tx + id * ty);
    a = ia;
    b = ib;
    c = ic;
    d = id;
    tx = itx;
    ty = ity;
    Snap();
}

bool CMatrix2D::operator==(const CMatrix2D& o) const {
    return LinearEquals(o) && near(tx, o.tx) && near(ty, o.ty);
}

bool CMatrix2D::LinearEquals(const CMatrix2D& o) const {
    return near(a, o.a) && near(b, o.b) && near(c, o.c) && near(d, o.d);
}

}  // namespace vantrel
