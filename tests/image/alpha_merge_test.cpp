// The alpha merge of movie frames: every instruction-set path writes the
// scalar reference's bytes, for row widths around each path's step and
// rows that start at any byte.
#include "graphics/image/alpha_merge.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vantrel {
namespace {

TEST(AlphaMerge, EveryPathMatchesTheReference) {
    std::mt19937 rng(7);
    const AlphaMergeRow reference = GetAlphaMergeRow(SimdLevel::Scalar);
    for (SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (!SimdLevelSupported(level)) continue;
        SCOPED_TRACE(SimdLevelName(level));
        const AlphaMergeRow merge = GetAlphaMergeRow(level);
        for (size_t width : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1280}) {
            for (size_t offset : {0, 1, 3}) {
                SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset);
                // One pixel of guard after the row: it must stay untouched.
                std::vector<uint8_t> pixels((width + 1) * 4 + offset), alpha(width + offset);
                for (uint8_t& b : pixels) b = uint8_t(rng());
                for (uint8_t& b : alpha) b = uint8_t(rng());
                std::vector<uint8_t> expected = pixels;
                reference(expected.data() + offset, alpha.data() + offset, width);
                merge(pixels.data() + offset, alpha.data() + offset, width);
                EXPECT_EQ(pixels, expected);
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
