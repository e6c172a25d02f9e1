// The alpha merge for processors with AVX2 (this file is compiled with -mavx2).
#include <immintrin.h>

#include "graphics/image/alpha_merge.h"

namespace vantrel {

// Eight pixels a vector: the alpha bytes widen to 32 bits, move to the top
// byte, and are or-ed over the colour; 32 pixels a step.
void MergeAlphaRowAvx2(uint8_t* pixels, const uint8_t* alpha, size_t width) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        for (size_t i = 0; i < 32; i += 8) {
            const __m256i a = _mm256_slli_epi32(
                _mm256_cvtepu8_epi32(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + x + i))),
                24);
            auto* at = reinterpret_cast<__m256i*>(pixels + (x + i) * 4);
            _mm256_storeu_si256(
                at, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(at), colour), a));
        }
    }
    for (; x < width; ++x) pixels[x * 4 + 3] = alpha[x];
}

}  // namespace vantrel
