// Transitions drawn by the stage: the crossfade and the rule wipe over the
// staged pages, their end, the tiling of small rules, the wipe mask, the
// stretch copy and the screenshot, with pixels computed from the blend
// formulas in the test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/stretch_copy.h"
#include "graphics/software/wipe_mask.h"
#include "stage_fixture.h"
#include "support/renderer_tolerance.h"

namespace vantrel {
namespace {

// Old and new picture, B, G, R.
constexpr uint32_t kOld = 0xFF1E140A;
constexpr uint32_t kNew = 0xFF6496C8;

int channel(uint32_t bgr, int k) {
    return int(bgr >> (8 * k) & 0xFF);
}

// One pixel of an opaque overlay at opacity o (o < 255) over d.
uint32_t fade(uint32_t d, uint32_t s, int o) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int dc = channel(d, k), sc = channel(s, k);
        out |= uint32_t(dc + ((o * (sc - dc)) >> 8)) << (8 * k);
    }
    return out;
}

// The overlay pixel under wipe mask m: the opaque overlay's alpha becomes
// 255 * (m + 1) >> 8, then the alpha blend at full opacity.
uint32_t wiped(uint32_t d, uint32_t s, int m) {
    const int a = (255 * (m + 1)) >> 8;
    if (a == 0) return d & 0xFFFFFF;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int dc = channel(d, k), sc = channel(s, k);
        out |= uint32_t(dc + (((sc - dc) * a) >> 8)) << (8 * k);
    }
    return out;
}

// A stage of w x h whose fore page shows kOld and whose back page shows kNew.
struct StagedStage {
    StagedStage(int w, int h, SDL_Window* window = nullptr)
        : stage((test::SetStageSettings(w, h), window), w, h) {
        root = std::make_shared<CVantrelLayer>();
        stage.SetRootLayer(root);
        root->Set("bg", std::make_shared<CVantrelLayer>(
                            test::ImageLayer(stage, test::SolidImage(stage, w, h, kOld)), nullptr));
        root->Commit();
        root->Set("bg", std::make_shared<CVantrelLayer>(
                            test::ImageLayer(stage, test::SolidImage(stage, w, h, kNew)), nullptr));
    }
    CStage stage;
    std::shared_ptr<CVantrelLayer> root;
};

// A grey rule surface whose level at (x, y) is `level(x, y)`.
SurfacePtr Rule(int w, int h, int (*level)(int, int)) {
    auto rule = std::make_shared<CSurface>();
    rule->Init(w, h, ISurface::PIXEL_8, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rule->GetLine(y)[x] = uint8_t(level(x, y));
    return rule;
}

TEST(StageTransition, CrossfadeBlendsTheStagedPictureAndEndTransitionPublishesIt) {
    StagedStage s(64, 48);
    s.stage.BeginCrossfade();
    EXPECT_EQ(s.stage.GetTransitionState(), 1);
    EXPECT_EQ(s.stage.GetTransitionLayer()->GetAlpha(), 0);
    s.stage.GetTransitionLayer()->SetAlpha(127);
    s.stage.Render();
    test::CFrame half(s.stage);
    EXPECT_EQ(half.At(0, 0), fade(kOld, kNew, 127));
    EXPECT_EQ(half.At(63, 47), fade(kOld, kNew, 127));
    s.stage.GetTransitionLayer()->SetAlpha(255);
    s.stage.EndTransition();
    EXPECT_EQ(s.stage.GetTransitionState(), 0);
    EXPECT_TRUE(s.stage.GetNeedCapture());
    s.stage.Render();
    EXPECT_EQ(test::CFrame(s.stage).At(10, 10), kNew & 0xFFFFFF);
}

// Rule levels 0..255 across x (level = x) on a 256-wide game.
TEST(StageTransition, SoftWipeFollowsTheRuleLevels) {
    StagedStage s(256, 4);
    s.stage.BeginRuleWipe(Rule(256, 4, [](int x, int) { return x; }), 64);
    EXPECT_EQ(s.stage.GetTransitionProgress(), -64);
    s.stage.SetTransitionProgress(100);
    s.stage.Render();
    test::CFrame frame(s.stage);
    // Levels up to 36 fully new, from 164 fully old, 100 half (mask 128).
    for (int level = 0; level < 256; ++level) {
        int m = level <= 36 ? 255 : level >= 164 ? 0 : int(std::floor((164 - level) * 2.0f));
        ASSERT_EQ(frame.At(level, 2), wiped(kOld, kNew, m)) << "level " << level;
    }
    EXPECT_EQ(frame.At(100, 0), wiped(kOld, kNew, 128));
    EXPECT_EQ(frame.At(200, 0), kOld & 0xFFFFFF);
    // The end takes the mask off and shows the new picture alone.
    s.stage.EndTransition();
    EXPECT_FALSE(s.stage.GetTransitionLayer()->GetMask());
    s.stage.Render();
    EXPECT_EQ(test::CFrame(s.stage).At(200, 0), kNew & 0xFFFFFF);
}

TEST(StageTransition, HardWipeSwitchesALevelWhenTheProgressReachesIt) {
    StagedStage s(16, 16);
    s.stage.BeginRuleWipe(Rule(16, 16, [](int, int) { return 100; }), 0);
    s.stage.SetTransitionProgress(99);
    s.stage.Render();
    EXPECT_EQ(test::CFrame(s.stage).At(5, 5), kOld & 0xFFFFFF);
    s.stage.SetTransitionProgress(100);
    s.stage.Render();
    EXPECT_EQ(test::CFrame(s.stage).At(5, 5), wiped(kOld, kNew, 255));
    // The overlay at opacity 127 under the mask: d += (((o * (s - d)) >> 8) * a) >> 8.
    s.stage.GetTransitionLayer()->SetAlpha(127);
    s.stage.Render();
    uint32_t expected = 0;
    for (int k = 0; k < 3; ++k) {
        const int d = channel(kOld, k), diff = channel(kNew, k) - d;
        expected |= uint32_t(d + ((((127 * diff) >> 8) * 255) >> 8)) << (8 * k);
    }
    EXPECT_EQ(test::CFrame(s.stage).At(5, 5), expected);
    EXPECT_EQ(test::CFrame(s.stage).At(15, 15), expected);
}

TEST(StageTransition, SmallRuleIsRepeatedFromTheTopLeftCorner) {
    test::SetStageSettings(800, 600);
    CStage stage(nullptr, 800, 600);
    stage.BeginRuleWipe(Rule(64, 64, [](int x, int y) { return (x * 3 + y * 5) & 0xFF; }), 0);
    ISurface& rule = *stage.GetRuleSurface();
    ASSERT_EQ(rule.GetWidth(), 800);
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 3)
            ASSERT_EQ(rule.GetLine(y)[x], uint8_t(((x % 64) * 3 + (y % 64) * 5) & 0xFF))
                << x << "," << y;
    // A rule of the game's size is taken as it is.
    SurfacePtr whole = Rule(800, 600, [](int, int) { return 7; });
    stage.BeginRuleWipe(whole, 0);
    EXPECT_EQ(stage.GetRuleSurface(), whole);
}

TEST(StageTransition, WipeMaskWritesOnlyTheAlphaByteOfAFourByteMask) {
    SurfacePtr rule = Rule(4, 1, [](int x, int) { return x * 80; });  // 0, 80, 160, 240
    CSurface mask;
    ASSERT_FALSE(mask.Init(4, 1, ISurface::PIXEL_32, 0));
    mask.Fill(0x00123456);
    ComputeWipeMask(mask, *rule, 120, 40);  // lo 80, hi 160, factor 3.2
    const uint8_t* p = mask.GetLine(0);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[7], 255);  // 80 <= lo
    EXPECT_EQ(p[11], 0);   // 160 >= hi
    EXPECT_EQ(p[15], 0);
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[13], 0x34);
    SurfacePtr mid = Rule(1, 1, [](int, int) { return 81; });
    CSurface one;
    ASSERT_FALSE(one.Init(1, 1, ISurface::PIXEL_8, 0));
    ComputeWipeMask(one, *mid, 120, 40);
    EXPECT_EQ(one.GetLine(0)[0], uint8_t(std::floor(79 * 3.2f)));  // 252
}

SurfacePtr Row(std::initializer_list<uint8_t> blue) {
    auto s = std::make_shared<CSurface>();
    s->Init(int(blue.size()), 1, ISurface::PIXEL_24, 0);
    int x = 0;
    for (uint8_t b : blue) {
        uint8_t* p = s->GetLine(0) + 4 * x++;
        p[0] = b, p[1] = p[2] = 0, p[3] = 255;
    }
    return s;
}

TEST(StretchCopy, BilinearStepsUse65535AsTheUnitAndReductionsHalveFirst) {
    // 2 -> 3: step 43690; the middle pixel takes fx = 170 of the way:
    // 0 + (255 * 170 >> 8) = 169; the last samples x0 = x1 = 1.
    SurfacePtr source = Row({0, 255});
    CSurface wide;
    ASSERT_FALSE(wide.Init(3, 1, ISurface::PIXEL_24, 0));
    StretchCopy(*source, 0, 0, 2, 1, wide, 0, 0, 3, 1);
    EXPECT_EQ(wide.GetLine(0)[0], 0);
    EXPECT_EQ(wide.GetLine(0)[4], 169);
    EXPECT_EQ(wide.GetLine(0)[8], 255);
    // 8 -> 2 goes through 4: the same as two explicit halvings.
    SurfacePtr eight = Row({0, 40, 80, 120, 160, 200, 240, 255});
    CSurface direct, half, twice;
    ASSERT_FALSE(direct.Init(2, 1, ISurface::PIXEL_24, 0));
    ASSERT_FALSE(half.Init(4, 1, ISurface::PIXEL_24, 0));
    ASSERT_FALSE(twice.Init(2, 1, ISurface::PIXEL_24, 0));
    StretchCopy(*eight, 0, 0, 8, 1, direct, 0, 0, 2, 1);
    StretchCopy(*eight, 0, 0, 8, 1, half, 0, 0, 4, 1);
    StretchCopy(half, 0, 0, 4, 1, twice, 0, 0, 2, 1);
    EXPECT_EQ(std::memcmp(direct.GetLine(0), twice.GetLine(0), 8), 0);
    // Empty rectangles draw nothing.
    direct.Fill(0xFF010203);
    StretchCopy(*eight, 0, 0, 0, 1, direct, 0, 0, 2, 1);
    StretchCopy(*eight, 0, 0, 8, 1, direct, 0, 0, 0, 1);
    EXPECT_EQ(direct.GetPixel(CPoint(0, 0)), 0xFF010203u);
}

TEST(StageScreenshot, NothingBeforeTheFirstCaptureThenThePresentedGameArea) {
    StagedStage s(40, 30);
    EXPECT_TRUE(s.stage.EncodeScreenshot(20, 15).empty());
    s.stage.Render();
    s.stage.TakeScreenshot();
    EXPECT_EQ(s.stage.GetScreenshot()->GetPixelBits(), ISurface::PIXEL_24);
    EXPECT_EQ(s.stage.GetScreenshot()->GetWidth(), 40);
    EXPECT_TRUE(s.stage.EncodeScreenshot(0, 15).empty());
    const std::vector<uint8_t> png = s.stage.EncodeScreenshot(20, 15);
    ASSERT_FALSE(png.empty());
    // A PNG whose header (IHDR) holds the asked size.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::memcmp(png.data() + 1, "PNG", 3), 0);
    EXPECT_EQ(png[19], 20);
    EXPECT_EQ(png[23], 15);
}

// The same transitions drawn by OpenGL in a window under X, within the
// renderer tolerance of the formulas.
TEST(StageTransitionWindow, OpenGlCrossfadeAndWipeMatchTheSoftwareFormulas) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("trans", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          256, 64, SDL_WINDOW_OPENGL);
    if (!window) GTEST_SKIP() << SDL_GetError();
    // OpenGL even on a software rasteriser (Xvfb).
    setenv("VANTREL_RENDERER", "opengl", 1);
    {
        StagedStage s(256, 64, window);
        unsetenv("VANTREL_RENDERER");
        if (s.stage.IsSoftwareRenderer()) {
            SDL_DestroyWindow(window);
            GTEST_SKIP() << "OpenGL 3.3 is not available";
        }
        auto within = [](const test::CFrame& frame, auto expected) {
            int close = 0, total = 0;
            for (int y = 0; y < 64; y += 3)
                for (int x = 0; x < 256; ++x, ++total) {
                    const uint32_t got = frame.At(x, y), want = expected(x);
                    bool ok = true;
                    for (int k = 0; k < 3; ++k)
                        ok = ok && std::abs(channel(got, k) - channel(want, k)) <=
                                       test::kRendererTolerance;
                    close += ok;
                }
            return double(close) / total >= test::kRendererRequiredShare;
        };
        s.stage.BeginCrossfade();
        s.stage.GetTransitionLayer()->SetAlpha(127);
        s.stage.Render();
        EXPECT_TRUE(within(test::CFrame(s.stage), [](int) { return fade(kOld, kNew, 127); }));
        s.stage.GetTransitionLayer()->SetAlpha(255);
        s.stage.BeginRuleWipe(Rule(256, 64, [](int x, int) { return x; }), 64);
        s.stage.SetTransitionProgress(100);
        s.stage.Render();
        EXPECT_TRUE(within(test::CFrame(s.stage), [](int x) {
            const int m = x <= 36 ? 255 : x >= 164 ? 0 : int(std::floor((164 - x) * 2.0f));
            return wiped(kOld, kNew, m);
        }));
        s.stage.EndTransition();
        s.stage.Render();
        EXPECT_TRUE(within(test::CFrame(s.stage), [](int) { return kNew & 0xFFFFFF; }));
    }
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace vantrel
