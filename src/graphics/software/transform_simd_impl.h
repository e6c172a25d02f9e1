// Vector bilinear sampling for the inverse mapping. Pixels whose four
// neighbours all lie inside the source area are filtered two at a time in
// 16-bit lanes with the reference's integer weights; each product
// (byte * weight) >> 8 is one unsigned high multiply of the byte placed in
// the upper half of its lane. Every other pixel (borders, outside, nearest)
// goes through the reference sampler. Blocks without rotation or shear take
// a faster route: the horizontal fraction of each column is the same on
// every row, so its weight factors are computed once per block.
#pragma once

#include <immintrin.h>

#include <vector>

#include "graphics/software/transform_pixel.h"

namespace vantrel::VANTREL_SIMD_NS {

struct Transform {
    // (255 - fx) in the four lanes of the left neighbour, fx in the right ones.
    static __m128i fxPair(int fx) {
        return _mm_xor_si128(_mm_set1_epi16(short(fx)),
                             _mm_set_epi16(0, 0, 0, 0, 255, 255, 255, 255));
    }

    // One pixel: lanes 0-3 hold (tl * wtl >> 8) + (bl * wbl >> 8), lanes 4-7
    // the same for the right-hand neighbours.
    static __m128i filter(const uint8_t* p, int pitch, __m128i fx, __m128i fyTop,
                          __m128i fyBottom) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi16(1);
        const __m128i wt = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(fx, fyTop), 8), one);
        const __m128i wb = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(fx, fyBottom), 8), one);
        const __m128i top =
            _mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        const __m128i bottom =
            _mm_unpacklo_epi8(zero, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)));
        return _mm_add_epi16(_mm_mulhi_epu16(top, wt), _mm_mulhi_epu16(bottom, wb));
    }

    // Adds the halves of two filtered pixels and stores them as 8 bytes.
    static void storePair(uint8_t* out, __m128i a, __m128i b, __m128i opaque) {
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_packus_epi16(sum, sum), opaque));
    }

    static __m128i opaqueBits(const TransformSource& src) {
        return src.opaque ? _mm_set1_epi32(int(0xFF000000u)) : _mm_setzero_si128();
    }

    static void maskSample(uint8_t* out, int32_t px, int32_t py, const TransformSource& src) {
        const BilinearWeights w((px >> 8) & 255, (py >> 8) & 255);
        const uint8_t* m = src.mask + size_t(py >> 16) * size_t(src.maskPitch) + size_t(px >> 16);
        const uint8_t* mq = m + src.maskPitch;
        maskAlpha(out, w.apply(m[0], m[1], mq[0], mq[1]));
    }

    static const uint8_t* at(const TransformSource& src, int32_t px, int32_t py) {
        return src.pixels + size_t(py >> 16) * size_t(src.pitch) + size_t(px >> 16) * 4;
    }

    static __m128i fyTop(int32_t py) { return _mm_set1_epi16(short(256 - ((py >> 8) & 255))); }
    static __m128i fyBottom(int32_t py) { return _mm_set1_epi16(short(((py >> 8) & 255) + 1)); }

    static void row(uint8_t* dst, int count, int32_t x, int32_t y, int32_t dx, int32_t dy,
                    const TransformSource& src, bool bilinear) {
        uint32_t ux = uint32_t(x), uy = uint32_t(y);
        if (!bilinear) {
            for (int i = 0; i < count; ++i, ux += uint32_t(dx), uy += uint32_t(dy)) {
                samplePixel(dst + 4 * i, int32_t(ux), int32_t(uy), src, false);
            }
            return;
        }
        const __m128i opaque = opaqueBits(src);
        // Interior: ix in [x0, x1 - 1) and iy in [y0, y1 - 1).
        const uint32_t spanX = uint32_t(src.x1 - 1 - src.x0);
        const uint32_t spanY = uint32_t(src.y1 - 1 - src.y0);
        auto interior = [&](int32_t px, int32_t py) {
            return uint32_t((px >> 16) - src.x0) < spanX && uint32_t((py >> 16) - src.y0) < spanY;
        };
        int i = 0;
        while (i < count) {
            const int32_t xa = int32_t(ux), ya = int32_t(uy);
            const int32_t xb = int32_t(ux + uint32_t(dx)), yb = int32_t(uy + uint32_t(dy));
            if (i + 1 < count && interior(xa, ya) && interior(xb, yb)) {
                const __m128i ra = filter(at(src, xa, ya), src.pitch, fxPair((xa >> 8) & 255),
                                          fyTop(ya), fyBottom(ya));
                const __m128i rb = filter(at(src, xb, yb), src.pitch, fxPair((xb >> 8) & 255),
                                          fyTop(yb), fyBottom(yb));
                uint8_t* out = dst + 4 * i;
                storePair(out, ra, rb, opaque);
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

    // No rotation or shear: x depends on the column only, y on the row only.
    static void axisAligned(uint8_t* dst, int pitch, int width, int height, int32_t x, int32_t y,
                            int32_t dxx, int32_t dyy, const TransformSource& src) {
        struct Column {
            __m128i fx;
            int32_t x;
            int32_t offset;  // byte offset of the left neighbour in its row
            bool interior;
        };
        std::vector<Column> columns(size_t(width > 0 ? width : 0));
        const uint32_t spanX = uint32_t(src.x1 - 1 - src.x0);
        uint32_t ux = uint32_t(x);
        for (int i = 0; i < width; ++i, ux += uint32_t(dxx)) {
            Column& c = columns[size_t(i)];
            c.x = int32_t(ux);
            c.fx = fxPair((c.x >> 8) & 255);
            c.offset = (c.x >> 16) * 4;
            c.interior = uint32_t((c.x >> 16) - src.x0) < spanX;
        }
        const __m128i opaque = opaqueBits(src);
        const uint32_t spanY = uint32_t(src.y1 - 1 - src.y0);
        uint32_t uy = uint32_t(y);
        for (int j = 0; j < height; ++j, uy += uint32_t(dyy)) {
            uint8_t* out = dst + size_t(j) * size_t(pitch);
            const int32_t py = int32_t(uy);
            if (uint32_t((py >> 16) - src.y0) >= spanY) {
                for (int i = 0; i < width; ++i) {
                    samplePixel(out + 4 * i, columns[size_t(i)].x, py, src, true);
                }
                continue;
            }
            const uint8_t* line = src.pixels + size_t(py >> 16) * size_t(src.pitch);
            const __m128i top = fyTop(py), bottom = fyBottom(py);
            int i = 0;
            while (i < width) {
                const Column& a = columns[size_t(i)];
                if (i + 1 < width && a.interior && columns[size_t(i) + 1].interior) {
                    const Column& b = columns[size_t(i) + 1];
                    const __m128i ra = filter(line + a.offset, src.pitch, a.fx, top, bottom);
                    const __m128i rb = filter(line + b.offset, src.pitch, b.fx, top, bottom);
                    storePair(out + 4 * i, ra, rb, opaque);
                    if (src.mask) {
                        maskSample(out + 4 * i, a.x, py, src);
                        maskSample(out + 4 * i + 4, b.x, py, src);
                    }
                    i += 2;
                    continue;
                }
                samplePixel(out + 4 * i, a.x, py, src, true);
                ++i;
            }
        }
    }

    static void rect(uint8_t* dst, int pitch, int width, int height, int32_t x, int32_t y,
                     int32_t dxx, int32_t dxy, int32_t dyx, int32_t dyy, const TransformSource& src,
                     bool bilinear) {
        if (bilinear && dxy == 0 && dyx == 0) {
            axisAligned(dst, pitch, width, height, x, y, dxx, dyy, src);
            return;
        }
        TransformRectByRows(row, dst, pitch, width, height, x, y, dxx, dxy, dyx, dyy, src,
                            bilinear);
    }
};

}  // namespace vantrel::VANTREL_SIMD_NS
