// The SSE2 sampler compiled for AVX2 (three-operand encoding); only reached
// when the CPU reports AVX2.
#define VANTREL_SIMD_NS avx2
#include "graphics/software/transform_simd_impl.h"

namespace vantrel {

TransformRowFn Avx2TransformRow() {
    return avx2::Transform::row;
}

}  // namespace vantrel
