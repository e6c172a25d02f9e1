#pragma once

#include <cstdint>

#include "graphics/software/simd_level.h"

namespace vantrel {

// Layer modes.
enum LayerMode {
    LAYER_MODE_NORMAL = 0,
    LAYER_MODE_ADD = 1,
    LAYER_MODE_MULTIPLY = 2,
    LAYER_MODE_TRANSPARENT_COLOR = 3,
    LAYER_MODE_SCREEN = 4,
};

// One row function per line of the blend table: mode, whether the source
// carries alpha, and whether the opacity is full. Every function works on
// `count` 4-byte pixels and leaves the destination's fourth byte alone,
// except BLEND_NORMAL_COPY, which copies whole pixels.
enum BlendKernel {
    BLEND_NORMAL_ALPHA,
    BLEND_NORMAL_ALPHA_OPACITY,
    BLEND_NORMAL_COPY,
    BLEND_NORMAL_COLOR_OPACITY,
    BLEND_ADD_ALPHA,
    BLEND_ADD_ALPHA_OPACITY,
    BLEND_ADD_COLOR,
    BLEND_ADD_COLOR_OPACITY,
    BLEND_MULTIPLY_ALPHA,
    BLEND_MULTIPLY_ALPHA_OPACITY,
    BLEND_MULTIPLY_COLOR,
    BLEND_MULTIPLY_COLOR_OPACITY,
    BLEND_SCREEN_ALPHA,
    BLEND_SCREEN_ALPHA_OPACITY,
    BLEND_SCREEN_COLOR,
    BLEND_SCREEN_COLOR_OPACITY,
    BLEND_KEY,
    BLEND_KEY_OPACITY,
    BLEND_KERNEL_COUNT
};

// dst and src point at `count` pixels of B, G, R, A bytes; opacity is 0-255;
// key is the transparent colour 0xRRGGBB (used by the two key kernels only).
using BlendRowFn = void (*)(uint8_t* dst, const uint8_t* src, int count, int opacity, uint32_t key);

struct BlendKernels {
    BlendRowFn rows[BLEND_KERNEL_COUNT];
};

// The kernel table of one instruction-set path.
const BlendKernels& GetBlendKernels(SimdLevel level);
// The table of the active path.
const BlendKernels& ActiveBlendKernels();
// The table line for a layer mode (unknown modes blend as normal).
BlendKernel ChooseBlendKernel(int mode, bool sourceHasAlpha, int opacity);

// Per-path tables, defined in blend_scalar.cpp, blend_sse2.cpp and blend_avx2.cpp.
const BlendKernels& ScalarBlendKernels();
const BlendKernels& Sse2BlendKernels();
const BlendKernels& Avx2BlendKernels();
const BlendKernels& Avx512BlendKernels();

}  // namespace vantrel
