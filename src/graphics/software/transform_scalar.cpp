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
}  // namespace

TransformRowFn ScalarTransformRow() {
    return scalarRow;
}

TransformRowFn GetTransformRow(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx2:
            return Avx2TransformRow();
        case SimdLevel::Sse2:
            return Sse2TransformRow();
        case SimdLevel::Scalar:
            break;
    }
    return scalarRow;
}

TransformRowFn ActiveTransformRow() {
    static const TransformRowFn row = GetTransformRow(ActiveSimdLevel());
    return row;
}

}  // namespace vantrel
