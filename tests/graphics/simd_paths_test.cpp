// Every vector path must give the scalar reference's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graphics/software/blend.h"
#include "graphics/software/transform.h"

namespace vantrel {
namespace {

// Only the vector levels this CPU supports are returned. On a machine with none, the comparison
// tests loop zero times and pass without checking anything.
std::vector<SimdLevel> vectorLevels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (SimdLevelSupported(l)) levels.push_back(l);
    }
    return levels;
}

// Random pixels whose alpha is 0 or 255 often, so that skipped groups, mixed
// groups and opaque pixels all occur.
std::vector<uint8_t> randomPixels(std::mt19937& rng, int count) {
    // Each pixel takes four bytes, and the alpha byte is at offset 3.
    std::vector<uint8_t> v(size_t(count) * 4);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 3);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) v[size_t(i) * 4 + c] = uint8_t(byte(rng));
        // pick gives 0 to 3. A value of 0 forces alpha to 0, a value of 1 forces it to 255, and
        // otherwise the random alpha stays. So roughly a quarter of the pixels are fully
        // transparent and a quarter fully opaque.
        const int k = pick(rng);
        if (k == 0) v[size_t(i) * 4 + 3] = 0;
        if (k == 1) v[size_t(i) * 4 + 3] = 255;
    }
    return v;
}

// If VANTREL_SIMD names a supported level, that level must be the active one. If the variable is
// unset, the active level must be the best one supported. An unknown or unsupported name is not
// checked at all.
TEST(SimdPaths, EnvironmentChoosesThePath) {
    const char* forced = std::getenv("VANTREL_SIMD");
    SimdLevel best = SimdLevel::Scalar;
    // The levels go in ascending order, so best ends as the highest supported level.
    for (SimdLevel l : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (SimdLevelSupported(l)) best = l;
    }
    bool forcedSupported = false;
    for (SimdLevel l : {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512})
        if (forced && std::string(forced) == SimdLevelName(l))
            forcedSupported = SimdLevelSupported(l);
    if (forcedSupported) {
        EXPECT_STREQ(SimdLevelName(ActiveSimdLevel()), forced);
    } else if (!forced) {
        EXPECT_EQ(ActiveSimdLevel(), best);
    }
}

TEST(SimdPaths, BlendKernelsMatchTheReference) {
    std::mt19937 rng(1234);
    // Lengths from 0 to 70 include zero and lengths that do not fill whole vector groups. Opacity
    // stops at 254, so the odd kernels never get full opacity.
    std::uniform_int_distribution<int> len(0, 70), opacity(0, 254);
    const BlendKernels& ref = ScalarBlendKernels();
    for (SimdLevel level : vectorLevels()) {
        const BlendKernels& vec = GetBlendKernels(level);
        for (int k = 0; k < BLEND_KERNEL_COUNT; ++k) {
            for (int round = 0; round < 200; ++round) {
                const int n = len(rng);
                const int o =
                    k % 2 == 0 ? 255 : opacity(rng);  // even lines are the full-opacity ones
                std::vector<uint8_t> src = randomPixels(rng, n);
                std::vector<uint8_t> dst = randomPixels(rng, n);
                // Some source pixels take the key colour.
                const uint32_t key = 0x00102030;
                // Every third source pixel gets the key's low three bytes, low byte first: 0x30,
                // 0x20, 0x10.
                for (int i = 0; i < n; i += 3) {
                    src[size_t(i) * 4] = 0x30;
                    src[size_t(i) * 4 + 1] = 0x20;
                    src[size_t(i) * 4 + 2] = 0x10;
                }
                // A run of transparent pixels long enough to fill whole groups.
                for (int i = 0; i < n && i < 24; ++i) src[size_t(i) * 4 + 3] = 0;
                // Both outputs start as copies of the same destination, so any difference comes
                // from the kernels alone.
                std::vector<uint8_t> expected = dst, actual = dst;
                ref.rows[k](expected.data(), src.data(), n, o, key);
                vec.rows[k](actual.data(), src.data(), n, o, key);
                // ASSERT stops at the first mismatch. The message names the level, kernel, length
                // and opacity, which is enough to rerun that case.
                ASSERT_EQ(actual, expected) << SimdLevelName(level) << " kernel " << k << " length "
                                            << n << " opacity " << o;
            }
        }
    }
}

TEST(SimdPaths, TransformRowsMatchTheReference) {
    std::mt19937 rng(99);
    constexpr int kW = 37, kH = 23;
    std::vector<uint8_t> image = randomPixels(rng, kW * kH);
    std::vector<uint8_t> mask(kW * kH);
    for (auto& m : mask) m = uint8_t(rng());
    // Positions and steps carry 16 fractional bits. Start positions run from -5 to 40 around a
    // 37-wide, 23-high image, so samples fall outside every edge. The steps of up to ±3 are
    // divided by 8 below, which gives at most ±0.375 per pixel.
    std::uniform_int_distribution<int32_t> pos(-5 << 16, 40 << 16), step(-3 << 16, 3 << 16);
    std::uniform_int_distribution<int> len(1, 90), coin(0, 1);
    const TransformRowFn ref = ScalarTransformKernels().row;
    for (SimdLevel level : vectorLevels()) {
        const TransformRowFn vec = GetTransformKernels(level).row;
        for (int round = 0; round < 3000; ++round) {
            TransformSource src;
            src.pixels = image.data();
            src.pitch = kW * 4;
            if (coin(rng)) {
                src.mask = mask.data();
                src.maskPitch = kW;
            }
            // Either the whole image or a source rectangle inside it.
            if (coin(rng)) {
                // This rectangle lies inside the 37×23 image, so the source bounds are narrower
                // than the pixel buffer.
                src.x0 = 3, src.y0 = 2, src.x1 = 30, src.y1 = 20;
            } else {
                src.x1 = kW, src.y1 = kH;
            }
            // The source is opaque on every third round. Bilinear filtering is off on every fifth
            // round, so nearest sampling is compared too.
            src.opaque = round % 3 == 0;
            const int n = len(rng);
            const int32_t x = pos(rng), y = pos(rng);
            // Small steps keep most samples inside, where the vector code runs.
            const int32_t dx = step(rng) / 8, dy = step(rng) / 8;
            const bool bilinear = round % 5 != 0;
            // Both outputs are pre-filled with 0xCD. A pixel that one path writes and the other
            // skips therefore shows up as a mismatch.
            std::vector<uint8_t> expected(size_t(n) * 4, 0xCD), actual(size_t(n) * 4, 0xCD);
            ref(expected.data(), n, x, y, dx, dy, src, bilinear);
            vec(actual.data(), n, x, y, dx, dy, src, bilinear);
            ASSERT_EQ(actual, expected) << SimdLevelName(level) << " round " << round;
        }
    }
}

TEST(SimdPaths, TransformBlocksMatchTheReference) {
    std::mt19937 rng(7);
    constexpr int kW = 29, kH = 31;
    std::vector<uint8_t> image = randomPixels(rng, kW * kH);
    std::vector<uint8_t> mask(kW * kH);
    for (auto& m : mask) m = uint8_t(rng());
    // Starts run from -4 to 33 around a 29×31 image. The steps are divided by 4 below, giving at
    // most ±0.75 per pixel.
    std::uniform_int_distribution<int32_t> pos(-4 << 16, 33 << 16), step(-(3 << 16), 3 << 16);
    std::uniform_int_distribution<int> len(1, 40), coin(0, 1);
    const TransformRectFn ref = ScalarTransformKernels().rect;
    for (SimdLevel level : vectorLevels()) {
        const TransformRectFn vec = GetTransformKernels(level).rect;
        for (int round = 0; round < 1500; ++round) {
            TransformSource src;
            src.pixels = image.data();
            src.pitch = kW * 4;
            src.opaque = coin(rng);
            if (coin(rng)) {
                src.mask = mask.data();
                src.maskPitch = kW;
            }
            src.x1 = kW, src.y1 = kH;
            const int w = len(rng), h = len(rng);
            // Half the blocks scale or mirror without turning (the separate
            // route for axis-aligned blocks), half turn as well.
            const bool turned = coin(rng);
            const int32_t dxx = step(rng) / 4, dyy = step(rng) / 4;
            // Without turning, the cross terms are zero, so each block only scales or mirrors
            // along the axes.
            const int32_t dxy = turned ? step(rng) / 4 : 0, dyx = turned ? step(rng) / 4 : 0;
            const int32_t x = pos(rng), y = pos(rng);
            const bool bilinear = round % 7 != 0;
            // Rows are packed with no gap, with a pitch of w*4 bytes. Up to 40×40 pixels are
            // compared per round.
            std::vector<uint8_t> expected(size_t(w * h) * 4, 0xCD), actual = expected;
            ref(expected.data(), w * 4, w, h, x, y, dxx, dxy, dyx, dyy, src, bilinear);
            vec(actual.data(), w * 4, w, h, x, y, dxx, dxy, dyx, dyy, src, bilinear);
            ASSERT_EQ(actual, expected) << SimdLevelName(level) << " round " << round;
        }
    }
}

}  // namespace
}  // namespace vantrel
