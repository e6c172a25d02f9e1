// Builds the shared vector sampler under namespace sse2 and hands out its kernels.
#define VANTREL_SIMD_NS sse2
#include "graphics/software/transform_simd_impl.h"

namespace vantrel {

const TransformKernels& Sse2TransformKernels() {
    static const TransformKernels kernels{sse2::Transform::row, sse2::Transform::rect};
    return kernels;
}

}  // namespace vantrel
