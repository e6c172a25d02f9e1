#include "graphics/software/compose.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "debug/log.h"

namespace vantrel {

CRect ComputeLayerBounds(const CMatrix2D& m, int iw, int ih) {
    const float xs[4] = {0.5f, float(iw) - 0.5f, 0.5f, float(iw) - 0.5f};
    const float ys[4] = {0.5f, 0.5f, float(ih) - 0.5f, float(ih) - 0.5f};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x, y;
        m.TransformPoint(xs[i], ys[i], x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return CRect();
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    // Rounding down (not toward zero) keeps layers at negative positions on
    // the same pixel grid as those at positive ones. The clamp keeps widths
    // and heights within int.
    auto toInt = [](float v) {
        const double f = std::floor(double(v));
        return int(std::clamp(f, -536870912.0, 536870911.0));
    };
    return CRect::FromEdges(toInt(minX), toInt(minY), toInt(maxX), toInt(maxY));
}

int32_t ToFixed(double value) {
    const double v = std::round(value * 65536.0);
    if (!(v > double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (v > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

std::shared_ptr<CSurface> TransformImage(ISurface& image, ISurface* mask, const CRect& area,
                                         const CMatrix2D& matrix, const CRect& bounds,
                                         bool smoothing, const TransformKernels& kernels,
                                         std::shared_ptr<CSurface> reuse) {
    std::shared_ptr<CSurface> out;
    if (reuse && reuse.use_count() == 1 && reuse->HasPixels() &&
        reuse->GetPixelBits() == ISurface::PIXEL_32 && reuse->GetWidth() == bounds.GetWidth() &&
        reuse->GetHeight() == bounds.GetHeight()) {
        out = std::move(reuse);
    } else {
        reuse.reset();
        out = std::make_shared<CSurface>();
        if (bounds.IsEmpty() ||
            out->Init(bounds.GetWidth(), bounds.GetHeight(), ISurface::PIXEL_32, 0)) {
            log(1, "graphics: no surface for a transformed %dx%d image", bounds.GetWidth(),
                bounds.GetHeight());
            return nullptr;
        }
    }
    const CMatrix2D inv = matrix.Inversed();
    const double bx = bounds.GetLeft(), by = bounds.GetTop();
    const double sx = double(inv.a) * bx + double(inv.b) * by + double(inv.tx) + area.GetLeft();
    const double sy = double(inv.c) * bx + double(inv.d) * by + double(inv.ty) + area.GetTop();
    const int32_t startX = ToFixed(sx), startY = ToFixed(sy);
    const int32_t dxx = ToFixed(inv.a), dxy = ToFixed(inv.c);  // per destination column
    const int32_t dyx = ToFixed(inv.b), dyy = ToFixed(inv.d);  // per destination row

    image.Lock();
    if (mask) mask->Lock();
    TransformSource src;
    src.pixels = image.GetLine(0);
    src.pitch = image.GetPitch();
    if (mask) {
        src.mask = mask->GetLine(0);
        src.maskPitch = mask->GetPitch();
    }
    src.x0 = area.GetLeft();
    src.y0 = area.GetTop();
    src.x1 = area.GetLeft() + area.GetWidth();
    src.y1 = area.GetTop() + area.GetHeight();
    src.opaque = image.GetPixelBits() == ISurface::PIXEL_24;
    const bool bilinear = smoothing && !matrix.IsTranslation();
    if (src.pixels) {
        kernels.rect(out->GetLine(0), out->GetPitch(), bounds.GetWidth(), bounds.GetHeight(),
                     startX, startY, dxx, dxy, dyx, dyy, src, bilinear);
    } else {
        out->Clear();
    }
    if (mask) mask->Unlock();
    image.Unlock();
    return out;
}

void BlendSurface(ISurface& target, ISurface& source, int x, int y, int mode, int opacity,
                  uint32_t key, const BlendKernels& kernels) {
    if (source.GetPixelBits() == ISurface::PIXEL_8) return;
    if (target.GetBytesPerPixel() != 4 || source.GetBytesPerPixel() != 4) return;
    const CRect placed = CRect::FromSize(x, y, source.GetWidth(), source.GetHeight());
    const CRect clip =
        placed.Intersect(CRect::FromSize(0, 0, target.GetWidth(), target.GetHeight()));
    if (clip.IsEmpty()) return;
    const BlendKernel kernel =
        ChooseBlendKernel(mode, source.GetPixelBits() == ISurface::PIXEL_32, opacity);
    const BlendRowFn fn = kernels.rows[kernel];
    const int sx = clip.GetLeft() - x, sy = clip.GetTop() - y;
    target.Lock();
    source.Lock();
    for (int j = 0; j < clip.GetHeight(); ++j) {
        uint8_t* d = target.GetLine(clip.GetTop() + j);
        const uint8_t* s = source.GetLine(sy + j);
        if (!d || !s) break;
        fn(d + size_t(clip.GetLeft()) * 4, s + size_t(sx) * 4, clip.GetWidth(), opacity, key);
    }
    source.Unlock();
    target.Unlock();
}

}  // namespace vantrel
