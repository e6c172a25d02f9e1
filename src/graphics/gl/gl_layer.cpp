/*
 * Draws one layer through OpenGL when the renderer's target is a GL render target with a
 * framebuffer and a program exists; otherwise it falls back to the software compositor in
 * CLayer::Draw. Draw packs what the fragment shader needs into a CQuad: the clipped rectangle, the
 * 16.16 inverse mapping from target pixels to source pixels, the source area, texture size, flags,
 * colour key and opacity. It also picks the fixed-function blend for the layer mode. The quad goes
 * to the renderer's batch if there is one; otherwise drawSingle draws it at once from uniforms.
 */
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "graphics/gl/gl_batch.h"
#include "graphics/gl/gl_program.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/software/blend.h"
#include "graphics/software/compose.h"

namespace vantrel {

CGlLayer::CGlLayer(std::shared_ptr<CGlRenderer> renderer) : CLayer(renderer), m_gl(renderer) {}

DisplayObjectPtr CGlLayer::Clone(bool copyState) {
    // With copyState the copy constructor takes all layer state; without it the result is a fresh
    // layer on the same renderer.
    if (copyState) return std::make_shared<CGlLayer>(*this);
    return std::make_shared<CGlLayer>(m_gl);
}

bool CGlLayer::MaskUsable(const ISurface& mask) const {
    const SurfacePtr image = GetImage();
    // Only a 4-byte image takes a mask, and the mask must be 8- or 32-bit and exactly the image's
    // size; otherwise Draw draws unmasked.
    if (!image || image->GetBytesPerPixel() != 4) return false;
    if (mask.GetPixelBits() != ISurface::PIXEL_8 && mask.GetPixelBits() != ISurface::PIXEL_32) {
        return false;
    }
    return mask.GetWidth() == image->GetWidth() && mask.GetHeight() == image->GetHeight();
}

void CGlLayer::Draw(const CMatrix2D& matrix, float opacity, int flags) {
    ISurface* targetSurface = m_gl ? m_gl->GetRenderTarget() : nullptr;
    auto* target = dynamic_cast<CGlSurface*>(targetSurface);
    if (!target || !target->IsRenderTarget() || !target->Framebuffer() || !m_gl->Program()) {
        // A memory target: composite in software.
        CLayer::Draw(matrix, opacity, flags);
        return;
    }
    const SurfacePtr imagePtr = GetImage();
    auto* image = dynamic_cast<CGlSurface*>(imagePtr.get());
    const CRect area = SourceArea();
    // Nothing is drawn for a non-GL image, an empty source area or an 8-bit image.
    if (!image || area.IsEmpty() || image->GetPixelBits() == ISurface::PIXEL_8) return;
    const unsigned texture = image->Texture();
    if (!texture) return;

    const SurfacePtr maskPtr = GetMask();
    auto* mask =
        maskPtr && MaskUsable(*maskPtr) ? dynamic_cast<CGlSurface*>(maskPtr.get()) : nullptr;
    const unsigned maskTexture = mask ? mask->Texture() : 0;
    if (!maskTexture) mask = nullptr;

    const CRect bounds = ComputeLayerBounds(matrix, area.GetWidth(), area.GetHeight());
    // The quad covers only the part inside the target, while bounds keeps the unclipped origin
    // that source positions step from.
    const CRect drawn =
        bounds.Intersect(CRect::FromSize(0, 0, target->GetWidth(), target->GetHeight()));
    if (drawn.IsEmpty()) return;

    // Rounds to the nearest byte: 127.6 gives floor(128.1) = 128, and out-of-range values are
    // clamped.
    const int o = std::clamp(int(std::floor(opacity + 0.5f)), 0, 255);
    const bool useImage = matrix.IsTranslation() && GetClip().IsZero() && !mask;
    // Any transform, clip or mask forces alpha handling, since samples outside the source area are
    // transparent black and get discarded.
    const bool hasAlpha = !useImage || image->GetPixelBits() == ISurface::PIXEL_32;
    const int mode = GetLayerMode();
    const bool knownMode = mode >= 0 && mode <= 4;
    // Modes outside 0-4 draw as normal.
    const int drawMode = knownMode ? mode : LAYER_MODE_NORMAL;
    // Only this case uses BLEND_COPY, where the shader writes the sample unchanged.
    const bool opaqueCopy = drawMode == LAYER_MODE_NORMAL && !hasAlpha && o >= 255;

    // Source position of the bounding rectangle's top-left pixel and the
    // steps per column and row, as the software inverse mapping uses them.
    const CMatrix2D inv = matrix.Inversed();
    int32_t start[2], stepX[2], stepY[2];
    if (useImage) {
        start[0] = start[1] = 0;
        // 65536 is 1.0 in 16.16 fixed point: one source pixel per target column and none per row.
        stepX[0] = 65536;
        stepX[1] = 0;
        stepY[0] = 0;
        stepY[1] = 65536;
    } else {
        const double bx = bounds.GetLeft(), by = bounds.GetTop();
        // Inverse-maps the bounds' top-left into the source area; for a 2x scale, inv.a = 0.5
        // gives stepX[0] = 32768, which is half a source pixel per column.
        start[0] =
            ToFixed(double(inv.a) * bx + double(inv.b) * by + double(inv.tx) + area.GetLeft());
        start[1] =
            ToFixed(double(inv.c) * bx + double(inv.d) * by + double(inv.ty) + area.GetTop());
        stepX[0] = ToFixed(inv.a);
        stepX[1] = ToFixed(inv.c);
        stepY[0] = ToFixed(inv.b);
        stepY[1] = ToFixed(inv.d);
    }

    CGlBatch::CQuad q;
    q.rect[0] = float(drawn.GetLeft());
    q.rect[1] = float(drawn.GetTop());
    // The edges are exclusive here: a drawn left of 10 and right of 14 give 10 to 15, which is
    // five pixels.
    q.rect[2] = float(drawn.GetRight() + 1);
    q.rect[3] = float(drawn.GetBottom() + 1);
    q.origin[0] = bounds.GetLeft();
    q.origin[1] = bounds.GetTop();
    for (int i = 0; i < 2; ++i) {
        q.start[i] = start[i];
        q.stepX[i] = stepX[i];
        q.stepY[i] = stepY[i];
    }
    q.area[0] = area.GetLeft();
    q.area[1] = area.GetTop();
    q.area[2] = area.GetLeft() + area.GetWidth();
    q.area[3] = area.GetTop() + area.GetHeight();
    // Texture size, not image size, normalises the bilinear coordinates.
    q.texSize[0] = float(image->GetTextureWidth());
    q.texSize[1] = float(image->GetTextureHeight());
    const int maskMode = mask ? (mask->GetPixelBits() == ISurface::PIXEL_32 ? 2 : 1) : 0;
    // A transformed 24-bit image gets alpha 1 inside the area, so only samples outside it are
    // discarded.
    const bool opaqueSource = !useImage && image->GetPixelBits() == ISurface::PIXEL_24;
    q.flags = (matrix.IsTranslation() ? 0 : 1) | maskMode << 1 | drawMode << 3 |
              (hasAlpha ? 1 : 0) << 6 | (opaqueSource ? 1 : 0) << 7;
    q.key = int32_t(GetColorKey() & 0xFFFFFF);
    q.opacity = float(o) / 255.0f;
    // Mode 3 (transparent colour) keeps BLEND_NORMAL; the shader discards key-coloured pixels and
    // outputs opacity as alpha.
    CGlBatch::Blend blend = CGlBatch::BLEND_NORMAL;
    if (opaqueCopy) {
        blend = CGlBatch::BLEND_COPY;
    } else if (drawMode == LAYER_MODE_ADD) {
        blend = CGlBatch::BLEND_ADD;
    } else if (drawMode == LAYER_MODE_MULTIPLY) {
        blend = CGlBatch::BLEND_MULTIPLY;
    } else if (drawMode == LAYER_MODE_SCREEN) {
        blend = CGlBatch::BLEND_SCREEN;
    }

    if (CGlBatch* batch = m_gl->Batch()) {
        batch->Add({target->Framebuffer(), target->GetWidth(), target->GetHeight()}, blend, texture,
                   maskTexture, q);
        return;
    }
    drawSingle(*target, texture, maskTexture, q, blend);
}

// One draw call for this layer alone, its values in uniforms.
void CGlLayer::drawSingle(CGlSurface& target, unsigned texture, unsigned maskTexture,
                          const CGlBatch::CQuad& q, int blend) {
    CGlProgram& p = *m_gl->Program();
    p.Use();
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, target.GetWidth(), target.GetHeight());
    // Mask on unit 1 and image on unit 0 are the units Build assigned to uMask and uImage.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, maskTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform2f(p.uTarget, float(target.GetWidth()), float(target.GetHeight()));
    glUniform4f(p.uRect, q.rect[0], q.rect[1], q.rect[2], q.rect[3]);
    glUniform2i(p.uOrigin, q.origin[0], q.origin[1]);
    glUniform2i(p.uStart, q.start[0], q.start[1]);
    glUniform2i(p.uStepX, q.stepX[0], q.stepX[1]);
    glUniform2i(p.uStepY, q.stepY[0], q.stepY[1]);
    glUniform4i(p.uArea, q.area[0], q.area[1], q.area[2], q.area[3]);
    glUniform2f(p.uTexSize, q.texSize[0], q.texSize[1]);
    // The flag bits are unpacked as the batched shader's macros do, so both forms produce the same
    // pixel.
    glUniform1i(p.uBilinear, q.flags & 1);
    glUniform1i(p.uMaskMode, (q.flags >> 1) & 3);
    glUniform1i(p.uMode, (q.flags >> 3) & 7);
    glUniform1i(p.uHasAlpha, (q.flags >> 6) & 1);
    glUniform1i(p.uOpaque, (q.flags >> 7) & 1);
    glUniform1f(p.uOpacity, q.opacity);
    glUniform3i(p.uKey, (q.key >> 16) & 0xFF, (q.key >> 8) & 0xFF, q.key & 0xFF);
    SetGlBlend(CGlBatch::Blend(blend));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_gl->CountDrawCall();
    // The framebuffer binding changed above, so the renderer is asked to bind its target again.
    m_gl->BindTarget();
}

}  // namespace vantrel
