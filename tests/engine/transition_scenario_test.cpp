// Transitions and screenshots run by the built engine, headless on its
// virtual 60 Hz clock, seen through frame pictures (-shot). The tween of a
// transition started in frame 1 begins in frame 2; frame 17 is 250 ms and
// frame 26 is 400 ms after that. Expected pixels are computed here from the
// blend formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "graphics/memory_surface.h"
#include "scenario_pictures.h"
#include "support/golden/golden_picture.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The old and the new picture (0xRRGGBB), both opaque colour-only images.
constexpr uint32_t kOld = 0x0A141E;
constexpr uint32_t kNew = 0xC89664;

int channel(uint32_t rgb, int k) {
    return int(rgb >> (8 * k) & 0xFF);
}

// An opaque overlay at opacity o < 255 over d.
uint32_t fade(uint32_t d, uint32_t s, int o) {
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= uint32_t(channel(d, k) + ((o * (channel(s, k) - channel(d, k))) >> 8)) << (8 * k);
    return out;
}

// The overlay under wipe mask m: alpha 255 * (m + 1) >> 8, then the alpha blend.
uint32_t wiped(uint32_t d, uint32_t s, int m) {
    const int a = (255 * (m + 1)) >> 8;
    if (a == 0) return d;
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= uint32_t(channel(d, k) + (((channel(s, k) - channel(d, k)) * a) >> 8)) << (8 * k);
    return out;
}

// An 80x60 game with the two pictures, grey rules and a colour image.
struct TransitionGame : ScenarioGame {
    TransitionGame() {
        writeIni("WIDTH=80\r\nHEIGHT=60\r\n");
        writeImage(*this, "old.png", 80, 60, ISurface::PIXEL_24, [](int, int) { return kOld; });
        writeImage(*this, "new.png", 80, 60, ISurface::PIXEL_24, [](int, int) { return kNew; });
        // Columns of 16 pixels at the levels 36, 37, 100, 163, 164.
        writeImage(*this, "soft.png", 80, 60, ISurface::PIXEL_8, [](int x, int) {
            static const uint32_t levels[] = {36, 37, 100, 163, 164};
            return levels[x / 16];
        });
        // Left half level 100, right half 101.
        writeImage(*this, "hard.png", 80, 60, ISurface::PIXEL_8,
                   [](int x, int) { return x < 40 ? 100u : 101u; });
        writeImage(*this, "colour.png", 80, 60, ISurface::PIXEL_24,
                   [](int x, int) { return uint32_t(x * 3); });
    }
};

constexpr const char* kStaged = "[lyc id=0 file=old]\n[flip]\n[lyc id=0 file=new]\n";

fs::path shot(const TempDir& shots, int frame) {
    return framePicture(shots.path(), frame);
}

TEST(TransitionScenario, CrossfadeIsHalfWayAt250MsAndPublishesTheStagedPageAtTheEnd) {
    TransitionGame game;
    TempDir shots;
    game.write("main.iet", std::string(kStaged) +
                               "[trans type=1 time=500]\n[set name=after value=1]\n[stop]\n");
    auto r = runWith(game, 45, "", "1,17,45", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(colourAt(shot(shots, 1), 5, 5), kOld);
    // 255 * 250 / 500 = 127.5, truncated.
    EXPECT_EQ(colourAt(shot(shots, 17), 5, 5), fade(kOld, kNew, 127));
    EXPECT_EQ(colourAt(shot(shots, 17), 79, 59), fade(kOld, kNew, 127));
    EXPECT_EQ(colourAt(shot(shots, 45), 5, 5), kNew);
    EXPECT_EQ(r.var("after"), "1");
}

// The old page has a layer but shows nothing: the crossfade starts from
// black, and each frame blends the overlay over black again, not over the
// frame before.
TEST(TransitionScenario, CrossfadeOverAPageThatCoversNothingStartsFromBlackEveryFrame) {
    TransitionGame game;
    TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=old]\n[lyprop id=0 visible=0]\n[flip]\n"
               "[lyc id=1 file=new]\n[trans type=1 time=500]\n[stop]\n");
    auto r = runWith(game, 45, "", "17,45", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(colourAt(shot(shots, 17), 5, 5), fade(0x000000, kNew, 127));
    EXPECT_EQ(colourAt(shot(shots, 45), 5, 5), kNew);
}

// A click in frame 5: the transition ends at once unless "input" is 0.
TEST(TransitionScenario, ClickEndsTheTransitionUnlessInputIsZero) {
    struct Case {
        const char* input;
        bool endsOnClick;
    } cases[] = {{"", true}, {" input=1", true}, {" input=0", false}, {" input=2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TransitionGame game;
        TempDir shots;
        game.write("main.iet", std::string(kStaged) + "[trans type=1 time=500" + c.input +
                                   "]\n[set name=after value=1]\n[stop]\n");
        auto r = runWith(game, 45, "5 click 10 10\n", "8,45", shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        const uint32_t at8 = colourAt(shot(shots, 8), 5, 5);
        if (c.endsOnClick) {
            EXPECT_EQ(at8, kNew);
        } else {
            EXPECT_NE(at8, kNew);
            EXPECT_NE(at8, kOld);
        }
        EXPECT_EQ(colourAt(shot(shots, 45), 5, 5), kNew);
        EXPECT_EQ(r.var("after"), "1");
    }
}

TEST(TransitionScenario, HardWipeShowsALevelOnceTheProgressReachesIt) {
    TransitionGame game;
    TempDir shots;
    // Progress trunc(255 * t / 1020): 95 at 383 ms (frame 25), 100 at 400 ms.
    game.write("main.iet",
               std::string(kStaged) + "[trans type=2 rule=hard vague=0 time=1020]\n[stop]\n");
    auto r = runWith(game, 80, "", "25,26,80", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(colourAt(shot(shots, 25), 10, 10), kOld);
    EXPECT_EQ(colourAt(shot(shots, 26), 10, 10), wiped(kOld, kNew, 255));
    EXPECT_EQ(colourAt(shot(shots, 26), 60, 10), kOld);
    EXPECT_EQ(colourAt(shot(shots, 80), 60, 10), kNew);
}

TEST(TransitionScenario, SoftWipeAtProgress100) {
    TransitionGame game;
    TempDir shots;
    // Progress trunc(-64 + 383 * t / 930): 100 at 400 ms (frame 26).
    game.write("main.iet",
               std::string(kStaged) + "[trans type=2 rule=soft vague=64 time=930]\n[stop]\n");
    auto r = runWith(game, 26, "", "26", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // lo 36, hi 164, factor 2: levels 36, 37, 100, 163, 164.
    const int masks[] = {255, 254, 128, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(colourAt(shot(shots, 26), 16 * i + 8, 30), wiped(kOld, kNew, masks[i]))
            << "column " << i;
}

// Unusable rules and a missing type start nothing: no wait, and the staged
// picture stays staged.
TEST(TransitionScenario, NothingStartsWithoutATypeOrWithAnUnusableRule) {
    struct Case {
        const char* tag;
        const char* message;
    } cases[] = {
        {"[trans type=2 rule=colour time=500]",
         "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません"
         "。"},
        {"[trans type=2 rule=missing time=500]",
         "エクスターナルトランジション用のルール画像が読み込めません。"},
        {"[trans time=500]", nullptr},
        {"[trans type=3 time=500]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TransitionGame game;
        TempDir shots;
        game.write("main.iet", std::string(kStaged) + c.tag +
                                   "\n[set name=after value=1]\n[wait time=100]\n[stop]\n");
        auto r = runWith(game, 12, "", "3,12", shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        if (c.message) {
            EXPECT_NE(r.log.find(std::string("main.iet(4): ") + c.message), std::string::npos)
                << r.log;
        }
        // The scenario went on in the same frame: the wait after it began.
        EXPECT_EQ(r.var("after"), "1");
        EXPECT_EQ(colourAt(shot(shots, 3), 5, 5), kOld);
        EXPECT_EQ(colourAt(shot(shots, 12), 5, 5), kOld);
    }
}

// The capture halved twice (800 -> 400 -> 200, 600 -> 300 -> 150), then
// scaled bilinearly to 160 x 120, all in 16.16 steps with 65535 as the unit.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // B, G, R, A
    uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
};

Picture stretch(Picture& src, int dw, int dh) {
    Picture out{dw, dh, std::vector<uint8_t>(size_t(dw) * dh * 4)};
    const int64_t sx = int64_t(double(src.w) * 65535 / dw),
                  sy = int64_t(double(src.h) * 65535 / dh);
    for (int j = 0; j < dh; ++j) {
        const int64_t p = sy * j;
        const int y0 = int(p >> 16), y1 = std::min(y0 + 1, src.h - 1), fy = int(p >> 8 & 255);
        for (int i = 0; i < dw; ++i) {
            const int64_t q = sx * i;
            const int x0 = int(q >> 16), x1 = std::min(x0 + 1, src.w - 1), fx = int(q >> 8 & 255);
            for (int k = 0; k < 4; ++k) {
                const int s00 = src.at(x0, y0)[k], s01 = src.at(x1, y0)[k];
                const int s10 = src.at(x0, y1)[k], s11 = src.at(x1, y1)[k];
                const int top = s00 + (((s01 - s00) * fx) >> 8);
                const int bottom = s10 + (((s11 - s10) * fx) >> 8);
                out.at(i, j)[k] = uint8_t(top + (((bottom - top) * fy) >> 8));
            }
        }
    }
    return out;
}

uint32_t pattern(int x, int y) {
    return uint32_t((x * 7 + y) & 255) << 16 | uint32_t((y * 5) & 255) << 8 |
           uint32_t((x ^ y) & 255);
}

TEST(TransitionScenario, SavessWritesAHalvedAndScaledThumbnailUnderTheSaveFolder) {
    ScenarioGame game;
    game.writeIni("WIDTH=800\r\nHEIGHT=600\r\n");
    writeImage(game, "pic.png", 800, 600, ISurface::PIXEL_24, pattern);
    game.write("main.iet",
               "[savess file=sv/early]\n[lyc id=0 file=pic]\n[flip]\n[wait time=50]\n[takess]\n"
               "[savess file=sv/thumb01 width=160 height=120]\n[savess file=../outside]\n"
               "[stop]\n");
    auto r = game.run(10);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_FALSE(fs::exists(game.path() / "sv" / "early.png"));
    EXPECT_FALSE(fs::exists(game.path().parent_path() / "outside.png"));
    EXPECT_NE(r.log.find("savess file=\"../outside\""), std::string::npos) << r.log;
    CSurface thumb;
    ASSERT_TRUE(loadPng(game.path() / "sv" / "thumb01.png", thumb));
    ASSERT_EQ(thumb.GetWidth(), 160);
    ASSERT_EQ(thumb.GetHeight(), 120);

    Picture full{800, 600, std::vector<uint8_t>(800 * 600 * 4)};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t v = pattern(x, y) | 0xFF000000u;
            std::memcpy(full.at(x, y), &v, 4);
        }
    Picture half = stretch(full, 400, 300);
    Picture quarter = stretch(half, 200, 150);
    Picture expected = stretch(quarter, 160, 120);
    int mismatches = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint32_t got = thumb.GetPixel(CPoint(x, y)) & 0xFFFFFF;
            uint32_t want;
            std::memcpy(&want, expected.at(x, y), 4);
            if (got != (want & 0xFFFFFF) && ++mismatches < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " != " << want;
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vantrel
