// Vector bilinear sampling for the inverse mapping. Pixels whose four
// neighbours all lie inside the source area are filtered two at a time in
// 16-bit lanes, with the same integer weights and per-product shifts as the
// reference; every other pixel (borders, outside, nearest) goes through the
// reference sampler.
#pragma once

#include <immintrin.h>

#include "graphics/software/transform_pixel.h"

namespace vantrel::VANTREL_SIMD_NS {

struct Transform {
    // Top-left + bottom-left sums in lanes 0-3, top-right + bottom-right sums
    // in lanes 4-7, for one pixel.
    static __m128i filterPair(const uint8_t* p, int pitch, int fx, int fy) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi16(1);
        const __m128i leftFlip = _mm_set_epi16(0, 0, 0, 0, 255, 255, 255, 255);
        const __m128i top =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        const __m128i bottom =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)), zero);
        // (255 - fx) in the left lanes, fx in the right lanes.
        const __m128i fxv = _mm_xor_si128(_mm_set1_epi16(short(fx)), leftFlip);
        const __m128i wt = _mm_add_epi16(
            _mm_srli_epi16(_mm_mullo_epi16(fxv, _mm_set1_epi16(short(256 - fy))), 8), one);
        const __m128i wb = _mm_add_epi16(
            _mm_srli_epi16(_mm_mullo_epi16(fxv, _mm_set1_epi16(short(fy + 1))), 8), one);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(top, wt), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(bottom, wb), 8));
    }

    static void row(uint8_t* dst, int count, int32_t x, int32_t y, int32_t dx, int32_t dy,
                    const TransformSource& src, bool bilinear) {
        uint32_t ux = uint32_t(x), uy = uint32_t(y);
        if (!bilinear) {
            for (int i = 0; i < count; ++i, ux += uint32_t(dx), uy += uint32_t(dy)) {
                samplePixel(dst + 4 * i, int32_t(ux), int32_t(uy), src, false);
            }
            return;
        }
        // Interior: ix in [x0, x1 - 1) and iy in [y0, y1 - 1).
        const uint32_t spanX = uint32_t(src.x1 - 1 - src.x0);
        const uint32_t spanY = uint32_t(src.y1 - 1 - src.y0);
        auto interior = [&](int32_t px, int32_t py) {
            return uint32_t((px >> 16) - src.x0) < spanX && uint32_t((py >> 16) - src.y0) < spanY;
        };
        const __m128i opaque = src.opaque ? _mm_set1_epi32(int(0xFF000000u)) : _mm_setzero_si128();
        int i = 0;
        while (i < count) {
            const int32_t xa = int32_t(ux), ya = int32_t(uy);
            const int32_t xb = int32_t(ux + uint32_t(dx)), yb = int32_t(uy + uint32_t(dy));
            if (i + 1 < count && interior(xa, ya) && interior(xb, yb)) {
                const uint8_t* pa =
                    src.pixels + size_t(ya >> 16) * size_t(src.pitch) + size_t(xa >> 16) * 4;
                const uint8_t* pb =
                    src.pixels + size_t(yb >> 16) * size_t(src.pitch) + size_t(xb >> 16) * 4;
                const __m128i ra = filterPair(pa, src.pitch, (xa >> 8) & 255, (ya >> 8) & 255);
                const __m128i rb = filterPair(pb, src.pitch, (xb >> 8) & 255, (yb >> 8) & 255);
                const __m128i sum =
                    _mm_add_epi16(_mm_unpacklo_epi64(ra, rb), _mm_unpackhi_epi64(ra, rb));
                uint8_t* out = dst + 4 * i;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                                 _mm_or_si128(_mm_packus_epi16(sum, sum), opaque));
                if (src.mask) {
                    maskSample(out, xa, ya, src);
                    maskSample(out + 4, xb, yb, src);
                }
                i += 2;
                ux += 2 * uint32_t(dx);
                uy += 2 * uint32_t(dy);
                continue;
            }
            samplePixel(dst + 4 * i, xa, ya, src, true);
            ++i;
            ux += uint32_t(dx);
            uy += uint32_t(dy);
        }
    }

    static void maskSample(uint8_t* out, int32_t px, int32_t py, const TransformSource& src) {
        const BilinearWeights w((px >> 8) & 255, (py >> 8) & 255);
        const uint8_t* m = src.mask + size_t(py >> 16) * size_t(src.maskPitch) + size_t(px >> 16);
        const uint8_t* mq = m + src.maskPitch;
        maskAlpha(out, w.apply(m[0], m[1], mq[0], mq[1]));
    }
};

}  // namespace vantrel::VANTREL_SIMD_NS
