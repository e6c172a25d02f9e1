// The software blend table, checked against values worked out by hand from
// the formulas, on every instruction-set path this CPU has.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/memory_surface.h"
#include "graphics/software/blend.h"
#include "graphics/software/compose.h"

namespace vantrel {
namespace {

struct Bgra {
    int b, g, r, a;
};

struct Case {
    const char* name;
    int mode;
    bool alpha;  // PIXEL_32 source (else PIXEL_24, colour only)
    int opacity;
    Bgra src;
    Bgra dst;
    Bgra expected;
    uint32_t key = 0x123456;
};

// Source colour B, G, R = 0, 200, 255 over destination 255, 100, 10 whose
// fourth byte is 0x5A, unless a case says otherwise.
constexpr Bgra kS128{0, 200, 255, 128};
constexpr Bgra kS24{0, 200, 255, 0x33};
constexpr Bgra kD{255, 100, 10, 0x5A};

const Case kCases[] = {
    {"normal alpha", 0, true, 255, kS128, kD, {127, 150, 132, 0x5A}},
    {"normal alpha opacity", 0, true, 128, kS128, kD, {191, 125, 71, 0x5A}},
    {"normal copy", 0, false, 255, kS24, kD, {0, 200, 255, 0x33}},
    {"normal colour opacity", 0, false, 128, kS24, kD, {127, 150, 132, 0x5A}},
    {"add alpha", 1, true, 255, kS128, kD, {255, 200, 137, 0x5A}},
    {"add alpha opacity", 1, true, 128, kS128, kD, {255, 150, 73, 0x5A}},
    {"add colour 200+100", 1, false, 255, kS24, kD, {255, 255, 255, 0x5A}},
    {"add colour opacity", 1, false, 128, kS24, kD, {255, 200, 137, 0x5A}},
    {"multiply alpha", 2, true, 255, kS128, kD, {127, 89, 9, 0x5A}},
    {"multiply alpha opacity", 2, true, 128, kS128, kD, {191, 94, 9, 0x5A}},
    {"multiply colour (s = 0 gives 0)", 2, false, 255, kS24, kD, {0, 78, 9, 0x5A}},
    {"multiply colour opacity", 2, false, 128, kS24, kD, {127, 89, 9, 0x5A}},
    {"screen alpha", 4, true, 255, kS128, kD, {255, 161, 133, 0x5A}},
    {"screen alpha opacity", 4, true, 128, kS128, kD, {255, 131, 71, 0x5A}},
    {"screen colour (s = 255 gives 255)", 4, false, 255, kS24, kD, {255, 222, 255, 0x5A}},
    {"screen colour opacity", 4, false, 128, kS24, kD, {255, 161, 133, 0x5A}},
    {"key copy", 3, true, 255, kS128, kD, {0, 200, 255, 0x5A}},
    {"key opacity", 3, false, 128, kS24, kD, {127, 150, 132, 0x5A}},
    {"key match skipped", 3, true, 255, kS128, kD, {255, 100, 10, 0x5A}, 0xFFC800},
    {"key match skipped opacity", 3, true, 128, kS128, kD, {255, 100, 10, 0x5A}, 0xFFC800},
    // a = 128, s = 0 over d = 255 gives 127 (the shift rounds toward minus infinity).
    {"normal a128 s0 d255", 0, true, 255, {0, 0, 0, 128}, {255, 255, 255, 0}, {127, 127, 127, 0}},
    // The formula does not reproduce an opaque source: 255 over 0 gives 254.
    {"normal a255", 0, true, 255, {255, 255, 255, 255}, {0, 0, 0, 7}, {254, 254, 254, 7}},
    // Transparent source pixels leave the destination untouched in every mode,
    // also where the formula would change it (multiply: d * 255 >> 8).
    {"normal a0", 0, true, 255, {9, 9, 9, 0}, kD, kD},
    {"normal a0 opacity", 0, true, 128, {9, 9, 9, 0}, kD, kD},
    {"add a0", 1, true, 255, {9, 9, 9, 0}, kD, kD},
    {"add a0 opacity", 1, true, 128, {9, 9, 9, 0}, kD, kD},
    {"multiply a0", 2, true, 255, {9, 9, 9, 0}, kD, kD},
    {"multiply a0 opacity", 2, true, 128, {9, 9, 9, 0}, kD, kD},
    {"screen a0", 4, true, 255, {9, 9, 9, 0}, kD, kD},
    {"screen a0 opacity", 4, true, 128, {9, 9, 9, 0}, kD, kD},
};

void fillRow(ISurface& s, Bgra p) {
    uint8_t* row = s.GetLine(0);
    for (int x = 0; x < s.GetWidth(); ++x) {
        row[4 * x] = uint8_t(p.b);
        row[4 * x + 1] = uint8_t(p.g);
        row[4 * x + 2] = uint8_t(p.r);
        row[4 * x + 3] = uint8_t(p.a);
    }
}

TEST(BlendTable, EveryLineOnEveryPath) {
    // 21 pixels: full vector groups of 4 and 8 plus a scalar tail.
    constexpr int kWidth = 21;
    for (SimdLevel level :
         {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (!SimdLevelSupported(level)) continue;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(SimdLevelName(level)) + ": " + c.name);
            CSurface src, dst;
            ASSERT_FALSE(src.Init(kWidth, 1, c.alpha ? ISurface::PIXEL_32 : ISurface::PIXEL_24, 0));
            ASSERT_FALSE(dst.Init(kWidth, 1, ISurface::PIXEL_32, 0));
            fillRow(src, c.src);
            fillRow(dst, c.dst);
            BlendSurface(dst, src, 0, 0, c.mode, c.opacity, c.key, GetBlendKernels(level));
            const uint8_t* row = dst.GetLine(0);
            for (int x = 0; x < kWidth; ++x) {
                const Bgra got{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
                ASSERT_EQ(got.b, c.expected.b) << "pixel " << x;
                ASSERT_EQ(got.g, c.expected.g) << "pixel " << x;
                ASSERT_EQ(got.r, c.expected.r) << "pixel " << x;
                ASSERT_EQ(got.a, c.expected.a) << "pixel " << x;
            }
        }
    }
}

TEST(BlendTable, OneByteSourceDrawsNothingInAnyMode) {
    CSurface src, dst;
    ASSERT_FALSE(src.Init(5, 3, ISurface::PIXEL_8, 0));
    ASSERT_FALSE(dst.Init(5, 3, ISurface::PIXEL_32, 0));
    src.Fill(200);
    dst.Fill(0x5A0A0B0C);
    for (int mode = 0; mode <= 4; ++mode) {
        for (int o : {255, 100}) {
            BlendSurface(dst, src, 0, 0, mode, o, 0, ActiveBlendKernels());
        }
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.GetPixel(CPoint(x, y)), 0x5A0A0B0Cu);
    }
}

TEST(BlendTable, PlacementIsClippedToTheTarget) {
    CSurface src, dst;
    ASSERT_FALSE(src.Init(4, 4, ISurface::PIXEL_24, 0));
    ASSERT_FALSE(dst.Init(3, 3, ISurface::PIXEL_32, 0));
    uint8_t* p = src.GetLine(0);
    for (int i = 0; i < 16; ++i) std::memcpy(p + 4 * i, &i, 4);
    dst.Fill(0xEEEEEEEE);
    BlendSurface(dst, src, -2, 1, 0, 255, 0, ActiveBlendKernels());
    // Source column 2 lands on x = 0, source row 0 on y = 1.
    EXPECT_EQ(dst.GetPixel(CPoint(0, 0)), 0xEEEEEEEEu);
    EXPECT_EQ(dst.GetPixel(CPoint(0, 1)), 2u);
    EXPECT_EQ(dst.GetPixel(CPoint(1, 2)), 7u);
    EXPECT_EQ(dst.GetPixel(CPoint(2, 1)), 0xEEEEEEEEu);
    // Entirely outside: nothing happens (and nothing is read out of bounds).
    BlendSurface(dst, src, 3, 0, 0, 255, 0, ActiveBlendKernels());
    BlendSurface(dst, src, -4, -4, 0, 255, 0, ActiveBlendKernels());
    EXPECT_EQ(dst.GetPixel(CPoint(2, 2)), 0xEEEEEEEEu);
}

}  // namespace
}  // namespace vantrel
