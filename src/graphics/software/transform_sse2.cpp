#define VANTREL_SIMD_NS sse2
#include "graphics/software/transform_simd_impl.h"

namespace vantrel {

TransformRowFn Sse2TransformRow() {
    return sse2::Transform::row;
}

}  // namespace vantrel
