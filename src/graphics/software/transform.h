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

// Fills a width x height block of destination pixels (rows `pitch` bytes
// apart). The first pixel samples at (x, y); positions advance by (dxx, dxy)
// per column and (dyx, dyy) per row, in 16.16 fixed point, accumulated in
// that order, so that every path visits exactly the same positions.
using TransformRectFn = void (*)(uint8_t* dst, int pitch, int width, int height, int32_t x,
                                 int32_t y, int32_t dxx, int32_t dxy, int32_t dyx, int32_t dyy,
                                 const TransformSource& src, bool bilinear);

struct TransformKernels {
    TransformRowFn row;
    TransformRectFn rect;
};

const TransformKernels& GetTransformKernels(SimdLevel level);
const TransformKernels& ActiveTransformKernels();

const TransformKernels& ScalarTransformKernels();
const TransformKernels& Sse2TransformKernels();
const TransformKernels& Avx2TransformKernels();
const TransformKernels& Avx512TransformKernels();

// Row by row with `row`: the plain block loop every path can fall back to.
void TransformRectByRows(TransformRowFn row, uint8_t* dst, int pitch, int width, int height,
                         int32_t x, int32_t y, int32_t dxx, int32_t dxy, int32_t dyx, int32_t dyy,
                         const TransformSource& src, bool bilinear);

}  // namespace vantrel
