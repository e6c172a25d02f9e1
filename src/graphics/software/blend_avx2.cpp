// Compiled with -mavx2; only reached when the CPU reports AVX2.
#define VANTREL_SIMD_NS avx2
#include "graphics/software/blend_simd_impl.h"

namespace vantrel {

const BlendKernels& Avx2BlendKernels() {
    static const BlendKernels table = avx2::Blend<avx2::VecAvx2>::table();
    return table;
}

}  // namespace vantrel
