// One sample of the inverse mapping, the reference the vector rows follow.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/software/transform.h"

namespace vantrel {
// Internal linkage on purpose: this header is also compiled into the AVX2
// translation unit, whose copies must never stand in for the baseline ones.
namespace {

// Bilinear weights of the top-left, top-right, bottom-left and bottom-right
// neighbours for the 8-bit fractions fx and fy.
struct BilinearWeights {
    int tl, tr, bl, br;
    BilinearWeights(int fx, int fy)
        : tl((((255 - fx) * (256 - fy)) >> 8) + 1),
          tr(((fx * (256 - fy)) >> 8) + 1),
          bl((((255 - fx) * (fy + 1)) >> 8) + 1),
          br(((fx * (fy + 1)) >> 8) + 1) {}
    int apply(int a, int b, int c, int d) const {
        return ((a * tl) >> 8) + ((b * tr) >> 8) + ((c * bl) >> 8) + ((d * br) >> 8);
    }
};

inline void maskAlpha(uint8_t* out, int m) {
    out[3] = uint8_t((out[3] * (m + 1)) >> 8);
}

inline void samplePixel(uint8_t* out, int32_t x, int32_t y, const TransformSource& src,
                        bool bilinear) {
    const int ix = x >> 16;
    const int iy = y >> 16;
    if (ix < src.x0 || ix >= src.x1 || iy < src.y0 || iy >= src.y1) {
        std::memset(out, 0, 4);
        return;
    }
    const uint8_t* p = src.pixels + size_t(iy) * size_t(src.pitch) + size_t(ix) * 4;
    const uint8_t* m =
        src.mask ? src.mask + size_t(iy) * size_t(src.maskPitch) + size_t(ix) : nullptr;
    if (!bilinear || ix + 1 >= src.x1 || iy + 1 >= src.y1) {
        std::memcpy(out, p, 4);
        if (src.opaque) out[3] = 255;
        if (m) maskAlpha(out, m[0]);
        return;
    }
    const BilinearWeights w((x >> 8) & 255, (y >> 8) & 255);
    const uint8_t* q = p + src.pitch;
    for (int c = 0; c < 4; ++c) out[c] = uint8_t(w.apply(p[c], p[4 + c], q[c], q[4 + c]));
    if (src.opaque) out[3] = 255;
    if (m) {
        const uint8_t* mq = m + src.maskPitch;
        maskAlpha(out, w.apply(m[0], m[1], mq[0], mq[1]));
    }
}

}  // namespace
}  // namespace vantrel
