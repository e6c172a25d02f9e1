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

#include <algorithm>
#include <cstring>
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

    // Four pixels, each with its own fractions. The sixteen weights are
    // worked out together in 16-bit lanes and spread so that every product
    // lines up with the same channel of the same neighbour: each half of a
    // result holds one whole pixel, and no horizontal adds are needed.
    static void quad(uint8_t* out, const TransformSource& src, __m128i xv, __m128i yv,
                     const uint8_t* const p[4]) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi16(1);
        const __m128i byteMask = _mm_set1_epi32(255);
        const __m128i f = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(xv, 8), byteMask),
                                          _mm_and_si128(_mm_srli_epi32(yv, 8), byteMask));
        const __m128i fx = _mm_unpacklo_epi64(f, f);
        const __m128i fy = _mm_unpackhi_epi64(f, f);
        // 255 - fx in lanes 0-3 (left neighbours), fx in lanes 4-7 (right ones).
        const __m128i h = _mm_xor_si128(fx, _mm_set_epi16(0, 0, 0, 0, 255, 255, 255, 255));
        const __m128i wt = _mm_add_epi16(
            _mm_srli_epi16(_mm_mullo_epi16(h, _mm_sub_epi16(_mm_set1_epi16(256), fy)), 8), one);
        const __m128i wb =
            _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(h, _mm_add_epi16(fy, one)), 8), one);
        // [w0 w0 w1 w1 w2 w2 w3 w3] for each neighbour, then four copies per pixel.
        const __m128i tl = _mm_unpacklo_epi16(wt, wt), tr = _mm_unpackhi_epi16(wt, wt);
        const __m128i bl = _mm_unpacklo_epi16(wb, wb), br = _mm_unpackhi_epi16(wb, wb);
        __m128i result[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i ta = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2 * k]));
            const __m128i tb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2 * k + 1]));
            const __m128i ba =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2 * k] + src.pitch));
            const __m128i bb =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[2 * k + 1] + src.pitch));
            const __m128i top = _mm_unpacklo_epi32(ta, tb);     // tl a, tl b, tr a, tr b
            const __m128i bottom = _mm_unpacklo_epi32(ba, bb);  // bl a, bl b, br a, br b
            const __m128i wtl = k ? _mm_unpackhi_epi32(tl, tl) : _mm_unpacklo_epi32(tl, tl);
            const __m128i wtr = k ? _mm_unpackhi_epi32(tr, tr) : _mm_unpacklo_epi32(tr, tr);
            const __m128i wbl = k ? _mm_unpackhi_epi32(bl, bl) : _mm_unpacklo_epi32(bl, bl);
            const __m128i wbr = k ? _mm_unpackhi_epi32(br, br) : _mm_unpacklo_epi32(br, br);
            const __m128i upper = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, top), wtl),
                                                _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, top), wtr));
            const __m128i lower =
                _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, bottom), wbl),
                              _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, bottom), wbr));
            result[k] = _mm_add_epi16(upper, lower);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_packus_epi16(result[0], result[1]), opaqueBits(src)));
    }

    static int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    // Columns [first, last] of a row whose positions x + i * dx fall in
    // [lo, hi); first > last when there are none.
    static void span(int64_t x, int64_t dx, int64_t lo, int64_t hi, int count, int64_t& first,
                     int64_t& last) {
        first = 0;
        last = count - 1;
        if (dx == 0) {
            if (x < lo || x >= hi) last = -1;
            return;
        }
        if (dx > 0) {
            first = std::max(first, -floorDiv(x - lo, dx));  // ceil((lo - x) / dx)
            last = std::min(last, floorDiv(hi - 1 - x, dx));
        } else {
            first = std::max(first, -floorDiv(hi - 1 - x, -dx));
            last = std::min(last, floorDiv(x - lo, -dx));
        }
    }

    static void row(uint8_t* dst, int count, int32_t x, int32_t y, int32_t dx, int32_t dy,
                    const TransformSource& src, bool bilinear) {
        // Pixels before and after the stretch that samples inside the area
        // are transparent: clear them at once. Only when the positions cannot
        // wrap around within the row, where the stretch is exact.
        const int64_t endX = int64_t(x) + int64_t(count - 1) * dx;
        const int64_t endY = int64_t(y) + int64_t(count - 1) * dy;
        const int64_t limit = int64_t(1) << 31;
        if (count > 0 && endX >= -limit && endX < limit && endY >= -limit && endY < limit) {
            int64_t fx0, fx1, fy0, fy1;
            span(x, dx, int64_t(src.x0) << 16, int64_t(src.x1) << 16, count, fx0, fx1);
            span(y, dy, int64_t(src.y0) << 16, int64_t(src.y1) << 16, count, fy0, fy1);
            const int64_t first = std::max(fx0, fy0), last = std::min(fx1, fy1);
            if (first > last) {
                std::memset(dst, 0, size_t(count) * 4);
                return;
            }
            if (first > 0 || last < count - 1) {
                std::memset(dst, 0, size_t(first) * 4);
                std::memset(dst + 4 * (last + 1), 0, size_t(count - 1 - last) * 4);
                const uint32_t skip = uint32_t(first);
                inside(dst + 4 * first, int(last - first + 1),
                       int32_t(uint32_t(x) + skip * uint32_t(dx)),
                       int32_t(uint32_t(y) + skip * uint32_t(dy)), dx, dy, src, bilinear);
                return;
            }
        }
        inside(dst, count, x, y, dx, dy, src, bilinear);
    }

    static void inside(uint8_t* dst, int count, int32_t x, int32_t y, int32_t dx, int32_t dy,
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
        const uint32_t udx = uint32_t(dx), udy = uint32_t(dy);
        const __m128i stepX = _mm_setr_epi32(0, int(udx), int(2 * udx), int(3 * udx));
        const __m128i stepY = _mm_setr_epi32(0, int(udy), int(2 * udy), int(3 * udy));
        int i = 0;
        while (i < count) {
            if (i + 3 < count) {
                const uint8_t* p[4];
                bool inside = true;
                for (int k = 0; k < 4; ++k) {
                    const int32_t px = int32_t(ux + uint32_t(k) * udx);
                    const int32_t py = int32_t(uy + uint32_t(k) * udy);
                    inside &= uint32_t((px >> 16) - src.x0) < spanX &&
                              uint32_t((py >> 16) - src.y0) < spanY;
                    p[k] = inside ? at(src, px, py) : nullptr;
                }
                if (inside) {
                    const __m128i xv = _mm_add_epi32(_mm_set1_epi32(int(ux)), stepX);
                    const __m128i yv = _mm_add_epi32(_mm_set1_epi32(int(uy)), stepY);
                    uint8_t* out = dst + 4 * i;
                    quad(out, src, xv, yv, p);
                    if (src.mask) {
                        for (int k = 0; k < 4; ++k) {
                            maskSample(out + 4 * k, int32_t(ux + uint32_t(k) * udx),
                                       int32_t(uy + uint32_t(k) * udy), src);
                        }
                    }
                    i += 4;
                    ux += 4 * udx;
                    uy += 4 * udy;
                    continue;
                }
            }
            samplePixel(dst + 4 * i, int32_t(ux), int32_t(uy), src, true);
            ++i;
            ux += udx;
            uy += udy;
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
