/*
 * Software compositing steps for layers. ComputeLayerBounds gives the destination rectangle of a
 * transformed image. TransformImage fills that rectangle by walking the inverse matrix in 16.16
 * fixed-point steps from ToFixed, handing one rectangle kernel a description of the source.
 * BlendSurface and BlendMaskedSurface clip a placed source to the target and blend it row by row,
 * each surface locked before its rows are read and unlocked in reverse order.
 */
#include "graphics/software/compose.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>

#include "debug/log.h"

namespace vantrel {

CRect ComputeLayerBounds(const CMatrix2D& m, int iw, int ih) {
    // Pixel centres of the four corners: with iw = 4 an identity matrix gives x = 0.5 and 3.5,
    // which floor to edges 0 and 3.
    const float xs[4] = {0.5f, float(iw) - 0.5f, 0.5f, float(iw) - 0.5f};
    const float ys[4] = {0.5f, 0.5f, float(ih) - 0.5f, float(ih) - 0.5f};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x, y;
        m.TransformPoint(xs[i], ys[i], x, y);
        // A NaN or infinite corner gives an empty rectangle.
        if (!std::isfinite(x) || !std::isfinite(y)) return CRect();
        // i == 0 seeds the extremes from the first corner, so the zero initial values never count.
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
        // 2^29 on each side keeps maxX - minX below 2^30.
        return int(std::clamp(f, -536870912.0, 536870911.0));
    };
    return CRect::FromEdges(toInt(minX), toInt(minY), toInt(maxX), toInt(maxY));
}

int32_t ToFixed(double value) {
    // Example: 1.5 becomes 98304 and -0.25 becomes -16384.
    const double v = std::round(value * 65536.0);
    // Written as !(v > min) so that NaN also maps to the minimum.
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
    // A reused surface is overwritten, so it must have no other owner and match format and size
    // exactly.
    if (reuse && reuse.use_count() == 1 && reuse->HasPixels() &&
        reuse->GetPixelBits() == ISurface::PIXEL_32 && reuse->GetWidth() == bounds.GetWidth() &&
        reuse->GetHeight() == bounds.GetHeight()) {
        out = std::move(reuse);
    } else {
        reuse.reset();
        out = std::make_shared<CSurface>();
        // A nonzero Init result counts as failure; empty bounds fail without allocating.
        if (bounds.IsEmpty() ||
            out->Init(bounds.GetWidth(), bounds.GetHeight(), ISurface::PIXEL_32, 0)) {
            log(1, "graphics: no surface for a transformed %dx%d image", bounds.GetWidth(),
                bounds.GetHeight());
            return nullptr;
        }
    }
    const CMatrix2D inv = matrix.Inversed();
    const double bx = bounds.GetLeft(), by = bounds.GetTop();
    // Source position of the bounds' top-left destination pixel plus the area's origin. Example: a
    // translation by (10, 5) with bounds at (10, 5) gives sx and sy equal to the area's left and
    // top.
    const double sx = double(inv.a) * bx + double(inv.b) * by + double(inv.tx) + area.GetLeft();
    const double sy = double(inv.c) * bx + double(inv.d) * by + double(inv.ty) + area.GetTop();
    const int32_t startX = ToFixed(sx), startY = ToFixed(sy);
    // Example: an identity matrix steps 65536 (one source pixel) in x per column and 0 in y.
    const int32_t dxx = ToFixed(inv.a), dxy = ToFixed(inv.c);  // per destination column
    const int32_t dyx = ToFixed(inv.b), dyy = ToFixed(inv.d);  // per destination row

    image.Lock();
    if (mask) mask->Lock();
    // The kernel gets only row 0 and the pitch and addresses every row from them; x1 and y1 are
    // one past the area's last column and row.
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
        // With no source pixels the output is cleared, so a reused surface keeps none of its old
        // contents.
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
    // The row function depends on mode, whether the source is PIXEL_32, and opacity, so one choice
    // serves every row.
    const BlendKernel kernel =
        ChooseBlendKernel(mode, source.GetPixelBits() == ISurface::PIXEL_32, opacity);
    const BlendRowFn fn = kernels.rows[kernel];
    // Example: a source at x = -3 gives clip left 0 and sx = 3, so blending starts three pixels
    // into each source row.
    const int sx = clip.GetLeft() - x, sy = clip.GetTop() - y;
    target.Lock();
    source.Lock();
    for (int j = 0; j < clip.GetHeight(); ++j) {
        uint8_t* d = target.GetLine(clip.GetTop() + j);
        const uint8_t* s = source.GetLine(sy + j);
        // A missing row stops the blend; rows already drawn stay.
        if (!d || !s) break;
        fn(d + size_t(clip.GetLeft()) * 4, s + size_t(sx) * 4, clip.GetWidth(), opacity, key);
    }
    source.Unlock();
    target.Unlock();
}

}  // namespace vantrel

namespace vantrel {

namespace {
// d + ((s - d) * w >> 8) with an arithmetic shift equals
// (d * (256 - w) + s * w) >> 8, whose terms are never negative and never
// leave 16 bits. The blend at opacity o < 255, d + ((((o * (s - d)) >> 8) *
// a) >> 8), is the same step taken twice: toward s by o, then toward that
// by a.
inline int Lerp(int d, int s, int w) {
    // Example: d = 100, s = 200, w = 128 gives (12800 + 25600) >> 8 = 150; w = 256 gives s and w =
    // 0 gives d.
    return (d * (256 - w) + s * w) >> 8;
}

#if defined(__SSE2__)
// The sum is at most 255 * 256 = 65280, so it fits an unsigned 16-bit lane and the logical shift
// is exact.
inline __m128i Lerp16(__m128i d, __m128i s, __m128i w) {
    const __m128i k256 = _mm_set1_epi16(256);
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k256, w)), _mm_mullo_epi16(s, w)), 8);
}
#endif

// One row of a masked normal blend: alpha (255 for a colour-only source)
// times (mask + 1) >> 8, then the normal blend; the fourth byte stays.
void MaskedNormalRow(uint8_t* d, const uint8_t* s, const uint8_t* m, int count, int opacity,
                     bool opaque) {
    // Example: alpha 255 with mask 255 stays 255 ((255 * 256) >> 8), while mask 0 gives 0.
    auto alpha = [&](int i) { return ((opaque ? 255 : s[4 * i + 3]) * (m[i] + 1)) >> 8; };
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i o = _mm_set1_epi16(short(opacity));
    for (; i + 4 <= count; i += 4) {
        const short a0 = short(alpha(i)), a1 = short(alpha(i + 1));
        const short a2 = short(alpha(i + 2)), a3 = short(alpha(i + 3));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        // Widened to 16-bit lanes: lo holds pixels 0 and 1, hi pixels 2 and 3.
        __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
        __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        if (opacity < 255) {
            slo = Lerp16(dlo, slo, o);
            shi = Lerp16(dhi, shi, o);
        }
        // _mm_set_epi16 lists lanes high to low, so each pixel's three colour lanes get its alpha
        // and its fourth lane weight 0, which leaves d unchanged.
        dlo = Lerp16(dlo, slo, _mm_set_epi16(0, a1, a1, a1, 0, a0, a0, a0));
        dhi = Lerp16(dhi, shi, _mm_set_epi16(0, a3, a3, a3, 0, a2, a2, a2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(dlo, dhi));
    }
#endif
    // Remaining count % 4 pixels, or the whole row without SSE2.
    for (; i < count; ++i) {
        const int a = alpha(i);
        uint8_t* p = d + 4 * i;
        const uint8_t* q = s + 4 * i;
        for (int k = 0; k < 3; ++k) {
            const int u = opacity >= 255 ? q[k] : Lerp(p[k], q[k], opacity);
            p[k] = uint8_t(Lerp(p[k], u, a));
        }
    }
}
}  // namespace

void BlendMaskedSurface(ISurface& target, ISurface& source, ISurface& mask, int x, int y,
                        int opacity) {
    if (target.GetBytesPerPixel() != 4 || source.GetBytesPerPixel() != 4) return;
    if (mask.GetPixelBits() != ISurface::PIXEL_8 || mask.GetWidth() != source.GetWidth() ||
        mask.GetHeight() != source.GetHeight())
        return;
    const CRect placed = CRect::FromSize(x, y, source.GetWidth(), source.GetHeight());
    const CRect clip =
        placed.Intersect(CRect::FromSize(0, 0, target.GetWidth(), target.GetHeight()));
    if (clip.IsEmpty()) return;
    const bool opaque = source.GetPixelBits() != ISurface::PIXEL_32;
    const int sx = clip.GetLeft() - x, sy = clip.GetTop() - y;
    target.Lock();
    source.Lock();
    mask.Lock();
    for (int j = 0; j < clip.GetHeight(); ++j) {
        uint8_t* d = target.GetLine(clip.GetTop() + j);
        const uint8_t* s = source.GetLine(sy + j);
        // The mask shares the source's coordinates: same row sy + j, and column offset sx at one
        // byte per pixel.
        const uint8_t* m = mask.GetLine(sy + j);
        if (!d || !s || !m) break;
        MaskedNormalRow(d + size_t(clip.GetLeft()) * 4, s + size_t(sx) * 4, m + sx, clip.GetWidth(),
                        opacity, opaque);
    }
    mask.Unlock();
    source.Unlock();
    target.Unlock();
}

}  // namespace vantrel
