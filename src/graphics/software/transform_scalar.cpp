/*
 * Holds the portable sampling kernels, the row-by-row block loop that every vector path can fall
 * back to, and the choice of kernel table by SIMD level, with the active table fixed on first use.
 */
#include "graphics/software/transform_pixel.h"

namespace vantrel {

namespace {
void scalarRow(uint8_t* dst, int count, int32_t x, int32_t y, int32_t dx, int32_t dy,
               const TransformSource& src, bool bilinear) {
    // Positions advance in unsigned arithmetic so that far-away samples wrap
    // instead of overflowing; they are tested against the area afterwards.
    uint32_t ux = uint32_t(x), uy = uint32_t(y);
    for (int i = 0; i < count; ++i, dst += 4, ux += uint32_t(dx), uy += uint32_t(dy)) {
        samplePixel(dst, int32_t(ux), int32_t(uy), src, bilinear);
    }
}

// The scalar block has no faster route; it only runs scalarRow over each row.
void scalarRect(uint8_t* dst, int pitch, int width, int height, int32_t x, int32_t y, int32_t dxx,
                int32_t dxy, int32_t dyx, int32_t dyy, const TransformSource& src, bool bilinear) {
    TransformRectByRows(scalarRow, dst, pitch, width, height, x, y, dxx, dxy, dyx, dyy, src,
                        bilinear);
}
}  // namespace

void TransformRectByRows(TransformRowFn row, uint8_t* dst, int pitch, int width, int height,
                         int32_t x, int32_t y, int32_t dxx, int32_t dxy, int32_t dyx, int32_t dyy,
                         const TransformSource& src, bool bilinear) {
    // Row starts accumulate (dyx, dyy) in unsigned arithmetic, as the columns do; e.g. y = 0 and
    // dyy = 0x8000 give row 2 a start of 0x10000, which is source row 1.
    uint32_t rx = uint32_t(x), ry = uint32_t(y);
    for (int j = 0; j < height; ++j, rx += uint32_t(dyx), ry += uint32_t(dyy)) {
        row(dst + size_t(j) * size_t(pitch), width, int32_t(rx), int32_t(ry), dxx, dxy, src,
            bilinear);
    }
}

const TransformKernels& ScalarTransformKernels() {
    static const TransformKernels kernels{scalarRow, scalarRect};
    return kernels;
}

const TransformKernels& GetTransformKernels(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx512:
            return Avx512TransformKernels();
        case SimdLevel::Avx2:
            return Avx2TransformKernels();
        case SimdLevel::Sse2:
            return Sse2TransformKernels();
        case SimdLevel::Scalar:
            break;
    }
    // Scalar, and any level not listed above, gets the portable table.
    return ScalarTransformKernels();
}

const TransformKernels& ActiveTransformKernels() {
    // The reference is bound once, on the first call, so ActiveSimdLevel is consulted only then.
    static const TransformKernels& kernels = GetTransformKernels(ActiveSimdLevel());
    return kernels;
}

}  // namespace vantrel
