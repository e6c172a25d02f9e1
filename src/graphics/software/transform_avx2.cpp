// The SSE2 sampler compiled for AVX2 (three-operand encoding); only reached
// when the CPU reports AVX2.
#define VANTREL_SIMD_NS avx2
#include "graphics/software/transform_simd_impl.h"

namespace vantrel {

const TransformKernels& Avx2TransformKernels() {
    static const TransformKernels kernels{avx2::Transform::row, avx2::Transform::rect};
    return kernels;
}

}  // namespace vantrel
