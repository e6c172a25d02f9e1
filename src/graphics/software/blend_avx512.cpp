// Compiled with -mavx512f -mavx512bw; only reached when the CPU reports both.
#define VANTREL_SIMD_NS avx512
#include "graphics/software/blend_simd_impl.h"

namespace vantrel {

const BlendKernels& Avx512BlendKernels() {
    static const BlendKernels table = avx512::Blend<avx512::VecAvx512>::table();
    return table;
}

}  // namespace vantrel
