#pragma once

#include <cstdint>

#include "graphics/software/simd_level.h"

namespace vantrel {

// What inverse mapping reads: 4-byte pixels, an optional one-byte mask of the
// same geometry, and the source area [x0, x1) x [y0, y1) in image pixels
// outside which every sample is fully transparent.
struct TransformSource {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    const uint8_t* mask = nullptr;
    int maskPitch = 0;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    // Colour-only source: samples inside the area get alpha 255 whatever the
    // fourth byte holds.
    bool opaque = false;
};

// Fills `count` destination pixels. The source position of the first is
// (x, y) in 16.16 fixed point and advances by (dx, dy) per pixel. `bilinear`
// false gives nearest sampling everywhere.
using TransformRowFn = void (*)(uint8_t* dst, int count, int32_t x, int32_t y, int32_t dx,
                                int32_t dy, const TransformSource& src, bool bilinear);

TransformRowFn GetTransformRow(SimdLevel level);
TransformRowFn ActiveTransformRow();

TransformRowFn ScalarTransformRow();
TransformRowFn Sse2TransformRow();
TransformRowFn Avx2TransformRow();

}  // namespace vantrel
