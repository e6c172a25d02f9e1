// The SSE2 sampler compiled for AVX-512 (EVEX encoding, 32 vector
// registers); only reached when the CPU reports AVX-512 F and BW.
#define VANTREL_SIMD_NS avx512
#include "graphics/software/transform_simd_impl.h"

namespace vantrel {

const TransformKernels& Avx512TransformKernels() {
    static const TransformKernels kernels{avx512::Transform::row, avx512::Transform::rect};
    return kernels;
}

}  // namespace vantrel
