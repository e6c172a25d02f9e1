// The alpha merge for processors with AVX-512 F and BW (this file is compiled
// for them).
#include <immintrin.h>

#include "graphics/image/alpha_merge.h"

namespace vantrel {

// Sixteen pixels a vector: the alpha bytes widen to the top byte of each
// 32-bit lane and a masked store writes only those bytes, so the colour is
// never read; 64 pixels a step, the rest under a shorter mask.
void MergeAlphaRowAvx512(uint8_t* pixels, const uint8_t* alpha, size_t width) {
    constexpr __mmask64 kAlphaBytes = 0x8888888888888888ULL;
    size_t x = 0;
    for (; x + 64 <= width; x += 64) {
        for (size_t i = 0; i < 64; i += 16) {
            const __m512i a = _mm512_slli_epi32(
                _mm512_cvtepu8_epi32(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x + i))),
                24);
            _mm512_mask_storeu_epi8(pixels + (x + i) * 4, kAlphaBytes, a);
        }
    }
    for (; x + 16 <= width; x += 16) {
        const __m512i a = _mm512_slli_epi32(
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x))), 24);
        _mm512_mask_storeu_epi8(pixels + x * 4, kAlphaBytes, a);
    }
    for (; x < width; ++x) pixels[x * 4 + 3] = alpha[x];
}

}  // namespace vantrel
