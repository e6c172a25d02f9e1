// Vector forms of the blend table, shared by the SSE2 and AVX2 paths. Pixels
// are widened to 16-bit lanes; every formula keeps the reference's integer
// results exactly:
//  - signed (x * y) >> 8 with |x| <= 255 and 0 <= y <= 255 is
//    mulhi((x << 1), (y << 7)), the high half of x * y * 256;
//  - unsigned (x * y) >> 8 with x, y <= 255 is srl<8>(mullo(x, y));
//  - min(255, v) comes from the unsigned saturation of the final pack.
// Alpha and opacity vectors carry 0 in each pixel's fourth lane, so that most
// formulas leave the destination's fourth byte as it was by themselves; the
// others put it back explicitly. Groups whose source alpha is 0 throughout
// are skipped without touching the destination.
#pragma once

#include "graphics/software/blend.h"
#include "graphics/software/simd_vec.h"

namespace vantrel::VANTREL_SIMD_NS {

template <class V>
struct Blend {
    using T = typename V::T;

    static T alphaMask() { return V::set32(0xFF000000u); }
    static T keepDestAlpha(T result, T dst) {
        return V::or_(V::andnot(alphaMask(), result), V::and_(alphaMask(), dst));
    }
    // Signed (x * y) >> 8 for |x| <= 255, y7 = y << 7 with 0 <= y <= 255.
    static T mulShiftSigned(T x, T y7) { return V::mulhi(V::template sll<1>(x), y7); }
    static T mulShift(T x, T y) { return V::template srl<8>(V::mullo(x, y)); }
    // v << shift in the B, G, R lanes of every pixel, 0 in its fourth lane.
    static T colourLanes(int v, int shift) {
        const uint64_t x = uint64_t(v << shift);
        return V::set64(x | x << 16 | x << 32);
    }

    // Runs `op` on widened halves of every full group, the scalar reference on
    // the remaining pixels. op(sLo, dLo, aLo) returns 16-bit result lanes; a
    // holds each pixel's alpha << kShift in its colour lanes and 0 in its
    // fourth lane.
    template <bool kSkipTransparent, bool kKeepAlpha, int kShift, class Op>
    static void run(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key, BlendKernel kernel,
                    Op op) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::load(s + 4 * i);
            T a = V::template srl32<24>(sv);
            if (kSkipTransparent && V::allZero(a)) continue;
            if (kShift) a = V::template sll32<kShift>(a);
            const T a2 = V::or_(a, V::template sll32<16>(a));
            const T dv = V::load(d + 4 * i);
            const T rl = op(V::lo(sv), V::lo(dv), V::lo32(a2, a));
            const T rh = op(V::hi(sv), V::hi(dv), V::hi32(a2, a));
            const T r = V::pack(rl, rh);
            V::store(d + 4 * i, kKeepAlpha ? keepDestAlpha(r, dv) : r);
        }
        if (i < n) ScalarBlendKernels().rows[kernel](d + 4 * i, s + 4 * i, n - i, o, key);
    }

    static void normalAlpha(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        run<true, false, 7>(d, s, n, o, key, BLEND_NORMAL_ALPHA, [](T sx, T dx, T a7) {
            return V::add(dx, mulShiftSigned(V::sub(sx, dx), a7));
        });
    }

    static void normalAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T o7 = V::set16(o << 7);
        run<true, false, 7>(d, s, n, o, key, BLEND_NORMAL_ALPHA_OPACITY, [o7](T sx, T dx, T a7) {
            const T t = mulShiftSigned(V::sub(sx, dx), o7);
            return V::add(dx, mulShiftSigned(t, a7));
        });
    }

    static void normalColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T o7 = colourLanes(o, 7);
        run<false, false, 0>(d, s, n, o, key, BLEND_NORMAL_COLOR_OPACITY, [o7](T sx, T dx, T) {
            return V::add(dx, mulShiftSigned(V::sub(sx, dx), o7));
        });
    }

    static void addAlpha(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        run<true, false, 0>(d, s, n, o, key, BLEND_ADD_ALPHA,
                            [](T sx, T dx, T a) { return V::add(dx, mulShift(sx, a)); });
    }

    static void addAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T ov = V::set16(o);
        run<true, false, 0>(d, s, n, o, key, BLEND_ADD_ALPHA_OPACITY, [ov](T sx, T dx, T a) {
            return V::add(dx, mulShift(mulShift(sx, ov), a));
        });
    }

    static void addColor(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::load(s + 4 * i);
            const T dv = V::load(d + 4 * i);
            V::store(d + 4 * i, keepDestAlpha(V::adds8(dv, sv), dv));
        }
        if (i < n) ScalarBlendKernels().rows[BLEND_ADD_COLOR](d + 4 * i, s + 4 * i, n - i, o, key);
    }

    static void addColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T ov = colourLanes(o, 0);
        run<false, false, 0>(d, s, n, o, key, BLEND_ADD_COLOR_OPACITY,
                             [ov](T sx, T dx, T) { return V::add(dx, mulShift(sx, ov)); });
    }

    // Multiply changes the destination even for a = 0, so transparent source
    // pixels inside a group are masked out explicitly.
    template <class Op>
    static void runMultiplyAlpha(uint8_t* d, const uint8_t* s, int n, int o, BlendKernel kernel,
                                 Op op) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::load(s + 4 * i);
            const T a = V::template srl32<24>(sv);
            if (V::allZero(a)) continue;
            const T a2 = V::or_(a, V::template sll32<16>(a));
            const T dv = V::load(d + 4 * i);
            const T rl = op(V::lo(sv), V::lo(dv), V::lo32(a2, a));
            const T rh = op(V::hi(sv), V::hi(dv), V::hi32(a2, a));
            T r = V::select(V::pack(rl, rh), dv, V::eq32(a, V::zero()));
            V::store(d + 4 * i, keepDestAlpha(r, dv));
        }
        if (i < n) ScalarBlendKernels().rows[kernel](d + 4 * i, s + 4 * i, n - i, o, 0);
    }

    static void multiplyAlpha(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
        const T c255 = V::set16(255);
        runMultiplyAlpha(d, s, n, o, BLEND_MULTIPLY_ALPHA, [c255](T sx, T dx, T a) {
            const T k = V::sub(c255, mulShift(V::sub(c255, sx), a));
            return mulShift(dx, k);
        });
    }

    static void multiplyAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
        const T c255 = V::set16(255);
        const T ov = V::set16(o);
        runMultiplyAlpha(d, s, n, o, BLEND_MULTIPLY_ALPHA_OPACITY, [c255, ov](T sx, T dx, T a) {
            const T k = V::sub(c255, mulShift(mulShift(V::sub(c255, sx), ov), a));
            return mulShift(dx, k);
        });
    }

    static void multiplyColor(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        run<false, true, 0>(d, s, n, o, key, BLEND_MULTIPLY_COLOR,
                            [](T sx, T dx, T) { return mulShift(dx, sx); });
    }

    static void multiplyColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T c255 = V::set16(255);
        const T ov = V::set16(o);
        run<false, true, 0>(d, s, n, o, key, BLEND_MULTIPLY_COLOR_OPACITY,
                            [c255, ov](T sx, T dx, T) {
                                return mulShift(dx, V::sub(c255, mulShift(V::sub(c255, sx), ov)));
                            });
    }

    static T screen(T t, T dx) { return V::sub(V::add(dx, t), mulShift(t, dx)); }

    static void screenAlpha(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        run<true, false, 0>(d, s, n, o, key, BLEND_SCREEN_ALPHA,
                            [](T sx, T dx, T a) { return screen(mulShift(sx, a), dx); });
    }

    static void screenAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T ov = V::set16(o);
        run<true, false, 0>(d, s, n, o, key, BLEND_SCREEN_ALPHA_OPACITY, [ov](T sx, T dx, T a) {
            return screen(mulShift(mulShift(sx, ov), a), dx);
        });
    }

    static void screenColor(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        run<false, true, 0>(d, s, n, o, key, BLEND_SCREEN_COLOR,
                            [](T sx, T dx, T) { return screen(sx, dx); });
    }

    static void screenColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T ov = colourLanes(o, 0);
        run<false, false, 0>(d, s, n, o, key, BLEND_SCREEN_COLOR_OPACITY,
                             [ov](T sx, T dx, T) { return screen(mulShift(sx, ov), dx); });
    }

    // Pixels whose colour equals the key keep the destination.
    static T keyMask(T sv, T keyv) { return V::eq32(V::andnot(alphaMask(), sv), keyv); }

    static void keyCopy(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T keyv = V::set32(key & 0xFFFFFF);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::load(s + 4 * i);
            const T dv = V::load(d + 4 * i);
            const T r = V::select(sv, dv, keyMask(sv, keyv));
            V::store(d + 4 * i, keepDestAlpha(r, dv));
        }
        if (i < n) ScalarBlendKernels().rows[BLEND_KEY](d + 4 * i, s + 4 * i, n - i, o, key);
    }

    static void keyOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
        const T keyv = V::set32(key & 0xFFFFFF);
        const T o7 = colourLanes(o, 7);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const T sv = V::load(s + 4 * i);
            const T dv = V::load(d + 4 * i);
            const T sl = V::lo(sv), sh = V::hi(sv);
            const T dl = V::lo(dv), dh = V::hi(dv);
            const T rl = V::add(dl, mulShiftSigned(V::sub(sl, dl), o7));
            const T rh = V::add(dh, mulShiftSigned(V::sub(sh, dh), o7));
            V::store(d + 4 * i, V::select(V::pack(rl, rh), dv, keyMask(sv, keyv)));
        }
        if (i < n)
            ScalarBlendKernels().rows[BLEND_KEY_OPACITY](d + 4 * i, s + 4 * i, n - i, o, key);
    }

    static BlendKernels table() {
        return {{
            normalAlpha,
            normalAlphaOpacity,
            ScalarBlendKernels().rows[BLEND_NORMAL_COPY],  // memcpy is already optimal
            normalColorOpacity,
            addAlpha,
            addAlphaOpacity,
            addColor,
            addColorOpacity,
            multiplyAlpha,
            multiplyAlphaOpacity,
            multiplyColor,
            multiplyColorOpacity,
            screenAlpha,
            screenAlphaOpacity,
            screenColor,
            screenColorOpacity,
            keyCopy,
            keyOpacity,
        }};
    }
};

}  // namespace vantrel::VANTREL_SIMD_NS
