// Thin wrappers over 128-bit (SSE2), 256-bit (AVX2) and 512-bit (AVX-512 F
// and BW) integer vectors so one kernel template serves every width. Included only by translation
// units that are compiled for the matching instruction set, inside a namespace of their own
// (VANTREL_SIMD_NS), so that the two instantiations never merge.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vantrel::VANTREL_SIMD_NS {

struct VecSse2 {
    using T = __m128i;
    // Four 32-bit pixels fit in 128 bits; kernels step through rows by this count.
    static constexpr int kPixels = 4;

    static T load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, T v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static T zero() { return _mm_setzero_si128(); }
    static T set16(int v) { return _mm_set1_epi16(short(v)); }
    // The cast keeps the bit pattern, so values above INT32_MAX fill each lane bit for bit.
    static T set32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static T set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    template <int N>
    static T srl32(T a) {
        return _mm_srli_epi32(a, N);
    }
    template <int N>
    static T sll32(T a) {
        return _mm_slli_epi32(a, N);
    }
    // Interleaves the 32-bit lanes of a and b from their lower (lo32) or upper (hi32) halves.
    static T lo32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
    static T hi32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
    // lo and hi widen the lower and upper 8 bytes to 16-bit lanes with zero high bytes, two pixels
    // each, so products fit 16 bits; pack narrows them back with unsigned saturation, restoring
    // the original byte order.
    static T lo(T v) { return _mm_unpacklo_epi8(v, zero()); }
    static T hi(T v) { return _mm_unpackhi_epi8(v, zero()); }
    static T pack(T l, T h) { return _mm_packus_epi16(l, h); }
    static T add(T a, T b) { return _mm_add_epi16(a, b); }
    static T sub(T a, T b) { return _mm_sub_epi16(a, b); }
    static T mullo(T a, T b) { return _mm_mullo_epi16(a, b); }
    // Keeps the high 16 bits of each signed 16-bit product.
    static T mulhi(T a, T b) { return _mm_mulhi_epi16(a, b); }
    template <int N>
    static T srl(T a) {
        // Logical shift: zeros enter from the top, so lanes behave as unsigned.
        return _mm_srli_epi16(a, N);
    }
    template <int N>
    static T sll(T a) {
        return _mm_slli_epi16(a, N);
    }
    static T and_(T a, T b) { return _mm_and_si128(a, b); }
    static T or_(T a, T b) { return _mm_or_si128(a, b); }
    static T andnot(T a, T b) { return _mm_andnot_si128(a, b); }  // ~a & b
    // All ones in each 32-bit lane where a and b are equal, zero elsewhere, a mask fit for select.
    static T eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
    // Adds bytes with unsigned saturation, so 200 + 100 gives 255.
    static T adds8(T a, T b) { return _mm_adds_epu8(a, b); }
    // Copies the alpha lane of each 16-bit pixel group over its four lanes.
    static T alpha(T v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
    // cmpeq marks each zero byte 0xFF; a movemask of 0xFFFF means all sixteen bytes are zero.
    static bool allZero(T v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero())) == 0xFFFF; }
    // Picks b where mask bits are set, else a.
    static T select(T a, T b, T mask) { return or_(andnot(mask, a), and_(mask, b)); }
};

#ifdef __AVX2__
struct VecAvx2 {
    using T = __m256i;
    static constexpr int kPixels = 8;

    static T load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void store(void* p, T v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static T zero() { return _mm256_setzero_si256(); }
    static T set16(int v) { return _mm256_set1_epi16(short(v)); }
    static T set32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static T set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    template <int N>
    static T srl32(T a) {
        return _mm256_srli_epi32(a, N);
    }
    template <int N>
    static T sll32(T a) {
        return _mm256_slli_epi32(a, N);
    }
    static T lo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
    static T hi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
    // These unpacks work within each 128-bit half, so lo holds pixels 0-1 and 4-5 and hi 2-3 and
    // 6-7; pack pairs the halves the same way, so lo, hi and pack round-trip to the original
    // order.
    static T lo(T v) { return _mm256_unpacklo_epi8(v, zero()); }
    static T hi(T v) { return _mm256_unpackhi_epi8(v, zero()); }
    static T pack(T l, T h) { return _mm256_packus_epi16(l, h); }
    static T add(T a, T b) { return _mm256_add_epi16(a, b); }
    static T sub(T a, T b) { return _mm256_sub_epi16(a, b); }
    static T mullo(T a, T b) { return _mm256_mullo_epi16(a, b); }
    static T mulhi(T a, T b) { return _mm256_mulhi_epi16(a, b); }
    template <int N>
    static T srl(T a) {
        return _mm256_srli_epi16(a, N);
    }
    template <int N>
    static T sll(T a) {
        return _mm256_slli_epi16(a, N);
    }
    static T and_(T a, T b) { return _mm256_and_si256(a, b); }
    static T or_(T a, T b) { return _mm256_or_si256(a, b); }
    static T andnot(T a, T b) { return _mm256_andnot_si256(a, b); }
    static T eq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
    static T adds8(T a, T b) { return _mm256_adds_epu8(a, b); }
    static T alpha(T v) {
        // The byte shuffle indexes within each 128-bit half, so 6,7 and 14,15 copy 16-bit lanes 3
        // and 7, each widened pixel's alpha, over that pixel's four lanes.
        const __m256i shuffle =
            _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                             7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm256_shuffle_epi8(v, shuffle);
    }
    // testz returns 1 when v AND v is all zero.
    static bool allZero(T v) { return _mm256_testz_si256(v, v) != 0; }
    // blendv picks per byte by the top bit of each mask byte; for masks of whole-lane ones or
    // zeros, such as eq32 gives, this matches the bitwise select of the other widths.
    static T select(T a, T b, T mask) { return _mm256_blendv_epi8(a, b, mask); }
};
#endif

#if defined(__AVX512F__) && defined(__AVX512BW__)
struct VecAvx512 {
    using T = __m512i;
    static constexpr int kPixels = 16;

    // Unaligned loads and stores, as at the other widths.
    static T load(const void* p) { return _mm512_loadu_si512(p); }
    static void store(void* p, T v) { _mm512_storeu_si512(p, v); }
    static T zero() { return _mm512_setzero_si512(); }
    static T set16(int v) { return _mm512_set1_epi16(short(v)); }
    static T set32(uint32_t v) { return _mm512_set1_epi32(int(v)); }
    static T set64(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    template <int N>
    static T srl32(T a) {
        return _mm512_srli_epi32(a, N);
    }
    template <int N>
    static T sll32(T a) {
        return _mm512_slli_epi32(a, N);
    }
    // Unpacks, packs and shuffles work within each 128-bit lane, as with
    // AVX2, so the kernels' lane pairing stays the same.
    static T lo32(T a, T b) { return _mm512_unpacklo_epi32(a, b); }
    static T hi32(T a, T b) { return _mm512_unpackhi_epi32(a, b); }
    static T lo(T v) { return _mm512_unpacklo_epi8(v, zero()); }
    static T hi(T v) { return _mm512_unpackhi_epi8(v, zero()); }
    static T pack(T l, T h) { return _mm512_packus_epi16(l, h); }
    static T add(T a, T b) { return _mm512_add_epi16(a, b); }
    static T sub(T a, T b) { return _mm512_sub_epi16(a, b); }
    static T mullo(T a, T b) { return _mm512_mullo_epi16(a, b); }
    static T mulhi(T a, T b) { return _mm512_mulhi_epi16(a, b); }
    template <int N>
    static T srl(T a) {
        return _mm512_srli_epi16(a, N);
    }
    template <int N>
    static T sll(T a) {
        return _mm512_slli_epi16(a, N);
    }
    static T and_(T a, T b) { return _mm512_and_si512(a, b); }
    static T or_(T a, T b) { return _mm512_or_si512(a, b); }
    static T andnot(T a, T b) { return _mm512_andnot_si512(a, b); }
    // All ones in each 32-bit lane where the lanes are equal.
    static T eq32(T a, T b) {
        // AVX-512 compares give a bit mask; moving all ones under it, zero elsewhere, rebuilds the
        // vector mask that select expects.
        return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, b), _mm512_set1_epi32(-1));
    }
    static T adds8(T a, T b) { return _mm512_adds_epu8(a, b); }
    static T alpha(T v) {
        const __m512i shuffle = _mm512_broadcast_i32x4(
            _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
        return _mm512_shuffle_epi8(v, shuffle);
    }
    // test_epi64_mask sets a bit for each 64-bit lane with a nonzero value; no bit set means all
    // zero.
    static bool allZero(T v) { return _mm512_test_epi64_mask(v, v) == 0; }
    // Bitwise: b where mask bits are set, else a (imm 0xCA = mask ? b : a).
    static T select(T a, T b, T mask) { return _mm512_ternarylogic_epi32(mask, b, a, 0xCA); }
};
#endif

}  // namespace vantrel::VANTREL_SIMD_NS
