#pragma once

namespace vantrel {

// Instruction-set paths of the software compositor. Every path produces the
// same bytes; the scalar one is the reference the others are tested against.
enum class SimdLevel { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

const char* SimdLevelName(SimdLevel level);
// Whether this CPU can run the path.
bool SimdLevelSupported(SimdLevel level);
// The path in use: the best one the CPU supports, unless the environment
// variable VANTREL_SIMD ("scalar", "sse2", "avx2",
// "avx512") asks for another. Chosen
// once, at first use.
SimdLevel ActiveSimdLevel();

}  // namespace vantrel
