// Builds the SSE2 blend table once, on first call, from the shared kernel template.
#define VANTREL_SIMD_NS sse2
#include "graphics/software/blend_simd_impl.h"

namespace vantrel {

const BlendKernels& Sse2BlendKernels() {
    static const BlendKernels table = sse2::Blend<sse2::VecSse2>::table();
    return table;
}

}  // namespace vantrel
