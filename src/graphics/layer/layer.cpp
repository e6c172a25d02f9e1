/*
 * Implements the drawing side of an image layer: size from clip or image, change tracking for the
 * image, mask and colour key, and the per-frame path from world matrix to blended pixels.
 * ApplyTransform stores the inverse matrix for hit tests and marks the bounds stale. Draw calls
 * PrepareImage, which recomputes the destination rectangle and, when the linear part changed,
 * either keeps using the image as it is or builds a transformed copy. The chosen source is then
 * blended at the bounds' top-left onto the renderer's current target.
 */
#include "graphics/layer/layer.h"

#include <algorithm>
#include <cmath>

#include "graphics/software/compose.h"

namespace vantrel {

CLayer::CLayer(RendererPtr renderer) : m_renderer(std::move(renderer)) {}

int CLayer::GetWidth() const {
    const CRect clip = GetClip();
    if (!clip.IsEmpty()) return clip.GetWidth();
    return m_image ? m_image->GetWidth() : 0;
}

int CLayer::GetHeight() const {
    const CRect clip = GetClip();
    if (!clip.IsEmpty()) return clip.GetHeight();
    return m_image ? m_image->GetHeight() : 0;
}

DisplayObjectPtr CLayer::Clone(bool copyState) {
    if (copyState) return std::make_shared<CLayer>(*this);
    return std::make_shared<CLayer>(m_renderer);
}

// Setting the same pointer does nothing. Otherwise the transformed copy is dropped, the bounds are
// marked stale and both linear and image bits are raised, so the next PrepareImage rebuilds
// everything.
void CLayer::SetImage(SurfacePtr surface) {
    if (surface == m_image) return;
    m_image = std::move(surface);
    m_transformed.reset();
    m_boundsStale = true;
    AddFlags(FLAG_LINEAR | FLAG_IMAGE);
}

void CLayer::SetMask(SurfacePtr surface) {
    if (surface == m_mask) return;
    m_mask = std::move(surface);
    AddFlags(FLAG_LINEAR);
}

void CLayer::SetColorKey(uint32_t rgb) {
    // Only the low 24 bits count, so 0xFF123456 after 0x00123456 changes nothing.
    rgb &= 0xFFFFFF;
    if (rgb == m_colorKey) return;
    m_colorKey = rgb;
    AddFlags(FLAG_IMAGE);
}

// An all-zero clip means the whole image; a clip that is not zero yet empty shows nothing; any
// other clip is cut to the image's edges.
CRect CLayer::SourceArea() const {
    if (!m_image || m_image->GetWidth() <= 0 || m_image->GetHeight() <= 0) return CRect();
    const CRect whole = CRect::FromSize(0, 0, m_image->GetWidth(), m_image->GetHeight());
    const CRect clip = GetClip();
    if (clip.IsZero()) return whole;
    if (clip.IsEmpty()) return CRect();
    return clip.Intersect(whole);
}

bool CLayer::MaskUsable(const ISurface& mask) const {
    return m_image && m_image->GetPixelBits() == ISurface::PIXEL_32 &&
           mask.GetPixelBits() == ISurface::PIXEL_8 && mask.GetWidth() == m_image->GetWidth() &&
           mask.GetHeight() == m_image->GetHeight();
}

void CLayer::ApplyTransform(CMatrix2D& matrix) {
    CDisplayObject::ApplyTransform(matrix);
    m_inverse = matrix.Inversed();
    m_boundsStale = true;
}

void CLayer::PrepareImage(const CMatrix2D& matrix, int flags, bool smoothing) {
    const CRect area = SourceArea();
    if (area.IsEmpty() || !GetVisible()) return;
    // Returns when the bounds are current and the linear part is unchanged. A refresh needed only
    // because of ApplyTransform recomputes the bounds and stops before touching the image.
    if (!m_boundsStale && !(flags & FLAG_LINEAR)) return;
    m_bounds = ComputeLayerBounds(matrix, area.GetWidth(), area.GetHeight());
    m_boundsStale = false;
    if (!(flags & FLAG_LINEAR)) return;
    ISurface* mask = m_mask && MaskUsable(*m_mask) ? m_mask.get() : nullptr;
    const bool wholeImage = GetClip().IsZero();
    m_transformed.reset();
    // The image is blended directly only for a pure translation of the whole image with no usable
    // mask; any rotation, scale, clip or usable mask needs a transformed copy.
    m_useImage = matrix.IsTranslation() && wholeImage && !mask;
    // A one-byte image has no colour to transform; it draws nothing.
    if (m_useImage || m_image->GetPixelBits() == ISurface::PIXEL_8) return;
    // The copy is made for the area found above and placed at m_bounds; Draw always asks for
    // smoothing.
    m_transformed =
        TransformImage(*m_image, mask, area, matrix, m_bounds, smoothing, ActiveTransformKernels());
}

void CLayer::Draw(const CMatrix2D& matrix, float opacity, int flags) {
    PrepareImage(matrix, flags, true);
    if (!m_image || !m_renderer) return;
    ISurface* target = m_renderer->GetRenderTarget();
    if (!target) return;
    ISurface* source = m_useImage ? m_image.get() : m_transformed.get();
    if (!source || SourceArea().IsEmpty()) return;
    // Opacity is rounded to the nearest integer and clamped, e.g. 127.6 becomes 128 and 300
    // becomes 255.
    const int o = std::clamp(int(std::floor(opacity + 0.5f)), 0, 255);
    BlendSurface(*target, *source, m_bounds.GetLeft(), m_bounds.GetTop(), GetLayerMode(), o,
                 m_colorKey, ActiveBlendKernels());
}

}  // namespace vantrel
