#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/software/simd_level.h"

namespace vantrel {

// Writes `width` alpha values into the fourth byte of a row of B, G, R, X
// pixels (a movie frame's alpha plane into its colour rows); the colour
// bytes are left as they are.
using AlphaMergeRow = void (*)(uint8_t* pixels, const uint8_t* alpha, size_t width);

// The row merge of an instruction-set path; every path writes the same bytes.
AlphaMergeRow GetAlphaMergeRow(SimdLevel level);
// The path of the processor (ActiveSimdLevel), chosen once.
AlphaMergeRow ActiveAlphaMergeRow();

// The paths compiled for their instruction sets (alpha_merge_avx2.cpp,
// alpha_merge_avx512.cpp); called only on processors that have them.
void MergeAlphaRowAvx2(uint8_t* pixels, const uint8_t* alpha, size_t width);
void MergeAlphaRowAvx512(uint8_t* pixels, const uint8_t* alpha, size_t width);

}  // namespace vantrel
