#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "graphics/gl/gl_program.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/software/blend.h"
#include "graphics/software/compose.h"

namespace vantrel {

CGlLayer::CGlLayer(std::shared_ptr<CGlRenderer> renderer) : CLayer(renderer), m_gl(renderer) {}

DisplayObjectPtr CGlLayer::Clone(bool copyState) {
    if (copyState) return std::make_shared<CGlLayer>(*this);
    return std::make_shared<CGlLayer>(m_gl);
}

bool CGlLayer::MaskUsable(const ISurface& mask) const {
    const SurfacePtr image = GetImage();
    if (!image || image->GetBytesPerPixel() != 4) return false;
    if (mask.GetPixelBits() != ISurface::PIXEL_8 && mask.GetPixelBits() != ISurface::PIXEL_32) {
        return false;
    }
    return mask.GetWidth() == image->GetWidth() && mask.GetHeight() == image->GetHeight();
}

namespace {
void setBlend(int mode, bool opaqueCopy) {
    if (opaqueCopy) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The destination's fourth byte is kept by every blend.
    switch (mode) {
        case LAYER_MODE_ADD:
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case LAYER_MODE_MULTIPLY:
            glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
            break;
        case LAYER_MODE_SCREEN:
            glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ZERO, GL_ONE);
            break;
        default:
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
    }
}
}  // namespace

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
    if (!image || area.IsEmpty() || image->GetPixelBits() == ISurface::PIXEL_8) return;
    const unsigned texture = image->Texture();
    if (!texture) return;

    const SurfacePtr maskPtr = GetMask();
    auto* mask =
        maskPtr && MaskUsable(*maskPtr) ? dynamic_cast<CGlSurface*>(maskPtr.get()) : nullptr;
    const unsigned maskTexture = mask ? mask->Texture() : 0;
    if (!maskTexture) mask = nullptr;

    const CRect bounds = ComputeLayerBounds(matrix, area.GetWidth(), area.GetHeight());
    const CRect drawn =
        bounds.Intersect(CRect::FromSize(0, 0, target->GetWidth(), target->GetHeight()));
    if (drawn.IsEmpty()) return;

    const int o = std::clamp(int(std::floor(opacity + 0.5f)), 0, 255);
    const bool useImage = matrix.IsTranslation() && GetClip().IsZero() && !mask;
    const bool hasAlpha = !useImage || image->GetPixelBits() == ISurface::PIXEL_32;
    const int mode = GetLayerMode();
    const bool knownMode = mode >= 0 && mode <= 4;
    const int drawMode = knownMode ? mode : LAYER_MODE_NORMAL;
    const bool opaqueCopy = drawMode == LAYER_MODE_NORMAL && !hasAlpha && o >= 255;

    // Source position of the bounding rectangle's top-left pixel and the
    // steps per column and row, as the software inverse mapping uses them.
    const CMatrix2D inv = matrix.Inversed();
    int32_t start[2], stepX[2], stepY[2];
    if (useImage) {
        start[0] = start[1] = 0;
        stepX[0] = 65536;
        stepX[1] = 0;
        stepY[0] = 0;
        stepY[1] = 65536;
    } else {
        const double bx = bounds.GetLeft(), by = bounds.GetTop();
        start[0] =
            ToFixed(double(inv.a) * bx + double(inv.b) * by + double(inv.tx) + area.GetLeft());
        start[1] =
            ToFixed(double(inv.c) * bx + double(inv.d) * by + double(inv.ty) + area.GetTop());
        stepX[0] = ToFixed(inv.a);
        stepX[1] = ToFixed(inv.c);
        stepY[0] = ToFixed(inv.b);
        stepY[1] = ToFixed(inv.d);
    }

    CGlProgram& p = *m_gl->Program();
    p.Use();
    glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
    glViewport(0, 0, target->GetWidth(), target->GetHeight());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, maskTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform2f(p.uTarget, float(target->GetWidth()), float(target->GetHeight()));
    glUniform4f(p.uRect, float(drawn.GetLeft()), float(drawn.GetTop()), float(drawn.GetRight() + 1),
                float(drawn.GetBottom() + 1));
    glUniform2i(p.uOrigin, bounds.GetLeft(), bounds.GetTop());
    glUniform2i(p.uStart, start[0], start[1]);
    glUniform2i(p.uStepX, stepX[0], stepX[1]);
    glUniform2i(p.uStepY, stepY[0], stepY[1]);
    glUniform4i(p.uArea, area.GetLeft(), area.GetTop(), area.GetLeft() + area.GetWidth(),
                area.GetTop() + area.GetHeight());
    glUniform2f(p.uTexSize, float(image->GetTextureWidth()), float(image->GetTextureHeight()));
    glUniform1i(p.uBilinear, matrix.IsTranslation() ? 0 : 1);
    glUniform1i(p.uMaskMode, mask ? (mask->GetPixelBits() == ISurface::PIXEL_32 ? 2 : 1) : 0);
    glUniform1i(p.uMode, drawMode);
    glUniform1i(p.uHasAlpha, hasAlpha ? 1 : 0);
    glUniform1i(p.uOpaque, !useImage && image->GetPixelBits() == ISurface::PIXEL_24 ? 1 : 0);
    glUniform1f(p.uOpacity, float(o) / 255.0f);
    const uint32_t key = GetColorKey();
    glUniform3i(p.uKey, int((key >> 16) & 0xFF), int((key >> 8) & 0xFF), int(key & 0xFF));
    setBlend(drawMode, opaqueCopy);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_gl->BindTarget();
}

}  // namespace vantrel
