// The alpha merge of movie frames: the scalar reference and the SSE2 path;
// the wider paths live in files compiled for their instruction sets.
#include "graphics/image/alpha_merge.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

void MergeScalar(uint8_t* pixels, const uint8_t* alpha, size_t width) {
    for (size_t x = 0; x < width; ++x) pixels[x * 4 + 3] = alpha[x];
}

#ifdef __SSE2__
// Sixteen pixels a step: the alpha bytes are spread to the top byte of each
// 32-bit pixel by interleaving with zeros, then or-ed over the colour.
void MergeSse2(uint8_t* pixels, const uint8_t* alpha, size_t width) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x));
        const __m128i low = _mm_unpacklo_epi8(zero, a);   // a << 8, pixels 0-7
        const __m128i high = _mm_unpackhi_epi8(zero, a);  // pixels 8-15
        auto* at = reinterpret_cast<__m128i*>(pixels + x * 4);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), colour),
                                          _mm_unpacklo_epi16(zero, low)));
        _mm_storeu_si128(at + 1, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at + 1), colour),
                                              _mm_unpackhi_epi16(zero, low)));
        _mm_storeu_si128(at + 2, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at + 2), colour),
                                              _mm_unpacklo_epi16(zero, high)));
        _mm_storeu_si128(at + 3, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at + 3), colour),
                                              _mm_unpackhi_epi16(zero, high)));
    }
    MergeScalar(pixels + x * 4, alpha + x, width - x);
}
#endif

}  // namespace

AlphaMergeRow GetAlphaMergeRow(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx512:
            return MergeAlphaRowAvx512;
        case SimdLevel::Avx2:
            return MergeAlphaRowAvx2;
        case SimdLevel::Sse2:
#ifdef __SSE2__
            return MergeSse2;
#else
            return MergeScalar;
#endif
        case SimdLevel::Scalar:
            break;
    }
    return MergeScalar;
}

AlphaMergeRow ActiveAlphaMergeRow() {
    static const AlphaMergeRow merge = GetAlphaMergeRow(ActiveSimdLevel());
    return merge;
}

}  // namespace vantrel
