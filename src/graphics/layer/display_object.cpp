/*
 * Keeps a node's geometric properties and a flag word of pending work, and turns them into a world
 * matrix each frame. Setters act only when the value really differs: they then mark the scene
 * changed and set the flag bits that the change affects. Process compares the incoming parent
 * matrix with the last one to add more bits, rebuilds the world matrix when FLAG_MATRIX is set,
 * and passes the combined flags to ProcessEvents or Draw. FLAG_MATRIX is cleared once the matrix
 * is rebuilt, while FLAG_LINEAR is cleared only after a draw.
 */
#include "graphics/layer/display_object.h"

#include <algorithm>

#include "graphics/scene_generation.h"

namespace vantrel {

CDisplayObject::CDisplayObject() {
    MarkSceneChanged();
}

// Copies the flag word along with both matrices, so a copy under the same parent matrix keeps the
// copied world matrix unless its flags ask for a rebuild.
CDisplayObject::CDisplayObject(const CDisplayObject& other)
    : m_left(other.m_left),
      m_top(other.m_top),
      m_alpha(other.m_alpha),
      m_anchorX(other.m_anchorX),
      m_anchorY(other.m_anchorY),
      m_xScale(other.m_xScale),
      m_yScale(other.m_yScale),
      m_rotate(other.m_rotate),
      m_reverseX(other.m_reverseX),
      m_reverseY(other.m_reverseY),
      m_clip(other.m_clip),
      m_layerMode(other.m_layerMode),
      m_visible(other.m_visible),
      m_flags(other.m_flags),
      m_world(other.m_world),
      m_parent(other.m_parent) {
    MarkSceneChanged();
}

CDisplayObject::~CDisplayObject() {
    MarkSceneChanged();
}

DisplayObjectPtr CDisplayObject::Clone(bool copyState) {
    if (copyState) return std::make_shared<CDisplayObject>(*this);
    return std::make_shared<CDisplayObject>();
}

// Reports pending bits only while the object would be shown; a zero or negative scale, zero alpha
// or a hidden object gives 0, though m_flags keeps the bits.
int CDisplayObject::GetDirtyFlags() const {
    if (m_xScale > 0 && m_yScale > 0 && m_alpha > 0 && m_visible) return m_flags;
    return 0;
}

namespace {
// Assigns and marks the scene changed only when the value differs, and returns whether it did.
// Setting the same value twice therefore adds no flag bits the second time.
template <typename T>
bool change(T& field, T value) {
    if (field == value) return false;
    field = value;
    MarkSceneChanged();
    return true;
}
}  // namespace

void CDisplayObject::SetLeft(int value) {
    if (change(m_left, value)) m_flags |= FLAG_MATRIX;
}

void CDisplayObject::SetTop(int value) {
    if (change(m_top, value)) m_flags |= FLAG_MATRIX;
}

void CDisplayObject::SetAlpha(int value) {
    // Clamped, so 300 stores 255 and -5 stores 0. Alpha adds no flag bit because opacity is
    // applied at draw time rather than built into the matrix.
    change(m_alpha, std::clamp(value, 0, 255));
}

void CDisplayObject::SetAnchorX(int value) {
    if (change(m_anchorX, value)) m_flags |= FLAG_MATRIX;
}

void CDisplayObject::SetAnchorY(int value) {
    if (change(m_anchorY, value)) m_flags |= FLAG_MATRIX;
}

void CDisplayObject::SetXScale(int value) {
    if (change(m_xScale, value)) m_flags |= FLAG_MATRIX | FLAG_LINEAR;
}

void CDisplayObject::SetYScale(int value) {
    if (change(m_yScale, value)) m_flags |= FLAG_MATRIX | FLAG_LINEAR;
}

void CDisplayObject::SetRotate(int value) {
    // C++ % keeps the sign: 370 stores 10, 720 stores 0, and -30 stays -30.
    if (change(m_rotate, value % 360)) m_flags |= FLAG_MATRIX | FLAG_LINEAR;
}

void CDisplayObject::SetReverseX(bool value) {
    if (change(m_reverseX, value)) m_flags |= FLAG_MATRIX | FLAG_LINEAR;
}

void CDisplayObject::SetReverseY(bool value) {
    if (change(m_reverseY, value)) m_flags |= FLAG_MATRIX | FLAG_LINEAR;
}

void CDisplayObject::SetClip(const CRect& rect) {
    if (change(m_clip, rect)) m_flags |= FLAG_LINEAR;
}

void CDisplayObject::SetLayerMode(int value) {
    // Only a change to mode 3 sets FLAG_IMAGE; changing to any other mode only marks the scene
    // changed.
    if (change(m_layerMode, value) && value == 3) m_flags |= FLAG_IMAGE;
}

void CDisplayObject::SetVisible(bool value) {
    change(m_visible, value);
}

// Translates to the position and anchor, rotates (degrees to radians), scales in 16.16 fixed point
// (0x10000 is 1.0, 0x8000 halves), mirrors, then undoes the anchor offset, so rotation, scale and
// mirroring pivot on the anchor point.
void CDisplayObject::ApplyTransform(CMatrix2D& m) {
    m.Translate(float(m_left), float(m_top));
    m.Translate(float(m_anchorX), float(m_anchorY));
    m.Rotate(float(m_rotate) / 180.0f * 3.1415927f);
    m.Scale(float(m_xScale) / 65536.0f, float(m_yScale) / 65536.0f);
    if (m_reverseX) m.Scale(-1.0f, 1.0f);
    if (m_reverseY) m.Scale(1.0f, -1.0f);
    m.Translate(float(-m_anchorX), float(-m_anchorY));
}

void CDisplayObject::Process(const CMatrix2D& matrix, float opacity, bool draw) {
    // A scale below 1 (zero or negative) skips the whole pass, so the world matrix is not updated
    // either.
    if (m_xScale < 1 || m_yScale < 1) return;
    int f = m_flags;
    // A new parent matrix forces a rebuild. When the two matrices have the same linear part,
    // FLAG_LINEAR is left out so that prepared images stay usable.
    if (matrix != m_parent) {
        f |= matrix.LinearEquals(m_parent) ? FLAG_MATRIX : FLAG_MATRIX | FLAG_LINEAR;
        m_parent = matrix;
    }
    if (f & FLAG_MATRIX) {
        m_world = matrix;
        ApplyTransform(m_world);
        m_flags &= ~FLAG_MATRIX;
    }
    // Visibility is checked after the matrix update, so a hidden object's world matrix still
    // follows its parent.
    if (!m_visible) return;
    // Own alpha scaled by the parent's opacity, e.g. alpha 128 under opacity 255 gives 128. The
    // event pass gets this value even when it is too small to draw.
    const float own = float(m_alpha) * opacity / 255.0f;
    if (!draw) {
        ProcessEvents(m_world, own, f);
    } else if (own >= CMatrix2D::kEpsilon) {
        Draw(m_world, own, f);
        // Cleared only after an actual draw, so frames skipped for near-zero opacity keep prepared
        // images marked stale.
        m_flags &= ~FLAG_LINEAR;
    }
}

void CDisplayObject::AddFlags(int bits) {
    m_flags |= bits;
    MarkSceneChanged();
}

void CDisplayObject::RefreshWorldMatrix() {
    m_world = m_parent;
    ApplyTransform(m_world);
    m_flags &= ~FLAG_MATRIX;
}

void CDisplayObject::ProcessEvents(const CMatrix2D&, float, int) {}

void CDisplayObject::Draw(const CMatrix2D&, float, int) {}

}  // namespace vantrel
