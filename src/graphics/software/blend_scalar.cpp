// Reference blends: a direct transcription of the blend table, one pixel and
// one channel at a time, in signed integers with arithmetic shifts.
#include <cstring>

#include "graphics/software/blend.h"

namespace vantrel {

namespace {

// Only the upper bound is needed: add and screen never go negative, since screen gives d + t -
// t*d/256, which is at least d.
inline int clamp255(int v) {
    return v > 255 ? 255 : v;
}

// Applies `op(s, d)` to B, G and R of every pixel; alpha-carrying kernels
// skip source pixels whose alpha is 0.
template <bool kSkipTransparent, typename Op>
inline void eachChannel(uint8_t* dst, const uint8_t* src, int count, Op op) {
    // The fourth byte is never written. Kernels that skip transparent pixels leave the destination
    // as it was where a is 0; the others receive a but ignore it.
    for (int i = 0; i < count; ++i, dst += 4, src += 4) {
        const int a = src[3];
        if (kSkipTransparent && a == 0) continue;
        for (int c = 0; c < 3; ++c) dst[c] = uint8_t(op(int(src[c]), int(dst[c]), a));
    }
}

void normalAlpha(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    // The shift divides by 256 and floors negatives. With s = 0, d = 255, a = 255: (-255*255) >> 8
    // = -255, so the result is 0. With s = 255, d = 0 it is 254.
    eachChannel<true>(d, s, n, [](int s, int d, int a) { return d + (((s - d) * a) >> 8); });
}

void normalAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    // Opacity is applied before alpha, each with its own shift; this rounding order is what the
    // vector kernels reproduce.
    eachChannel<true>(d, s, n,
                      [o](int s, int d, int a) { return d + ((((o * (s - d)) >> 8) * a) >> 8); });
}

void normalCopy(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    // The only kernel that copies all four bytes, source alpha included.
    if (n > 0) std::memcpy(d, s, size_t(n) * 4);
}

void normalColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<false>(d, s, n, [o](int s, int d, int) { return d + ((o * (s - d)) >> 8); });
}

void addAlpha(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    // The division equals >> 8 here because s*a is never negative.
    eachChannel<true>(d, s, n, [](int s, int d, int a) { return clamp255(d + s * a / 256); });
}

void addAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<true>(
        d, s, n, [o](int s, int d, int a) { return clamp255(d + ((((o * s) >> 8) * a) >> 8)); });
}

void addColor(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    eachChannel<false>(d, s, n, [](int s, int d, int) { return clamp255(d + s); });
}

void addColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<false>(d, s, n, [o](int s, int d, int) { return clamp255(d + ((o * s) >> 8)); });
}

void multiplyAlpha(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    // The factor moves the source towards white as alpha falls. With s = 0, a = 128: 255 -
    // (255*128 >> 8) = 128, so d = 200 becomes 100.
    eachChannel<true>(
        d, s, n, [](int s, int d, int a) { return (d * (255 - (((255 - s) * a) >> 8))) >> 8; });
}

void multiplyAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<true>(d, s, n, [o](int s, int d, int a) {
        return (d * (255 - ((((o * (255 - s)) >> 8) * a) >> 8))) >> 8;
    });
}

void multiplyColor(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    // Division by 256 means a white source darkens slightly: d = 255, s = 255 gives 254.
    eachChannel<false>(d, s, n, [](int s, int d, int) { return (d * s) >> 8; });
}

void multiplyColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<false>(
        d, s, n, [o](int s, int d, int) { return (d * (255 - ((o * (255 - s)) >> 8))) >> 8; });
}

void screenAlpha(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    eachChannel<true>(d, s, n, [](int s, int d, int a) {
        const int t = s * a / 256;
        // t is the source weighted by alpha; screen adds it and subtracts its product with d.
        return clamp255(d + t - t * d / 256);
    });
}

void screenAlphaOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<true>(d, s, n, [o](int s, int d, int a) {
        const int t = (((o * s) >> 8) * a) >> 8;
        return clamp255(d + t - ((t * d) >> 8));
    });
}

void screenColor(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    eachChannel<false>(d, s, n, [](int s, int d, int) { return clamp255(d + s - s * d / 256); });
}

void screenColorOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t) {
    eachChannel<false>(d, s, n, [o](int s, int d, int) {
        const int t = (o * s) >> 8;
        return clamp255(d + t - ((t * d) >> 8));
    });
}

inline bool isKey(const uint8_t* s, uint32_t key) {
    // Bytes 0, 1 and 2 are B, G and R, so colour is 0xRRGGBB; the source alpha and the top byte of
    // key take no part.
    const uint32_t colour = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
    return colour == (key & 0xFFFFFF);
}

void keyCopy(uint8_t* d, const uint8_t* s, int n, int, uint32_t key) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        // Only B, G and R are copied, so the destination keeps its fourth byte.
        if (!isKey(s, key)) std::memcpy(d, s, 3);
    }
}

void keyOpacity(uint8_t* d, const uint8_t* s, int n, int o, uint32_t key) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        if (isKey(s, key)) continue;
        // s[c] - d[c] is a signed int, so the arithmetic shift rounds down as in the normal
        // kernels.
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + ((o * (s[c] - d[c])) >> 8));
    }
}

}  // namespace

const BlendKernels& ScalarBlendKernels() {
    // Indexed by BlendKernel, so the entries must follow the enum's order.
    static const BlendKernels table = {{
        normalAlpha,
        normalAlphaOpacity,
        normalCopy,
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
    return table;
}

// Returns the table asked for without checking the CPU; ActiveBlendKernels passes the active
// level.
const BlendKernels& GetBlendKernels(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx512:
            return Avx512BlendKernels();
        case SimdLevel::Avx2:
            return Avx2BlendKernels();
        case SimdLevel::Sse2:
            return Sse2BlendKernels();
        case SimdLevel::Scalar:
            break;
    }
    return ScalarBlendKernels();
}

const BlendKernels& ActiveBlendKernels() {
    // The static reference is bound once, on first call; later calls return that same table.
    static const BlendKernels& table = GetBlendKernels(ActiveSimdLevel());
    return table;
}

BlendKernel ChooseBlendKernel(int mode, bool sourceHasAlpha, int opacity) {
    // Any opacity of 255 or more selects the full-opacity kernels.
    const bool full = opacity >= 255;
    switch (mode) {
        case LAYER_MODE_ADD:
            if (sourceHasAlpha) return full ? BLEND_ADD_ALPHA : BLEND_ADD_ALPHA_OPACITY;
            return full ? BLEND_ADD_COLOR : BLEND_ADD_COLOR_OPACITY;
        case LAYER_MODE_MULTIPLY:
            if (sourceHasAlpha) return full ? BLEND_MULTIPLY_ALPHA : BLEND_MULTIPLY_ALPHA_OPACITY;
            return full ? BLEND_MULTIPLY_COLOR : BLEND_MULTIPLY_COLOR_OPACITY;
        case LAYER_MODE_SCREEN:
            if (sourceHasAlpha) return full ? BLEND_SCREEN_ALPHA : BLEND_SCREEN_ALPHA_OPACITY;
            return full ? BLEND_SCREEN_COLOR : BLEND_SCREEN_COLOR_OPACITY;
        case LAYER_MODE_TRANSPARENT_COLOR:
            // Keyed blending ignores sourceHasAlpha.
            return full ? BLEND_KEY : BLEND_KEY_OPACITY;
        default:
            // LAYER_MODE_NORMAL and every unknown mode end here.
            if (sourceHasAlpha) return full ? BLEND_NORMAL_ALPHA : BLEND_NORMAL_ALPHA_OPACITY;
            return full ? BLEND_NORMAL_COPY : BLEND_NORMAL_COLOR_OPACITY;
    }
}

}  // namespace vantrel
