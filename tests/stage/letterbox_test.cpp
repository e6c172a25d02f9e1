// Letterbox layout of the stage: scale, offsets, bars, side picture and the
// input mapping, checked on the numbers and on the drawn frame.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/image/png_codec.h"
#include "stage_fixture.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// Checks how the stage fits a game picture into a window of another shape. A table of cases
// compares the computed scale and offsets with the stage matrix, the input-mapping listener and
// the bar layers. The other tests render a frame through the software back end and read its pixels
// back with test::CFrame. Start-up settings are written with test::SetStageSettings before each
// CStage is built.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0;

// Holds the last values passed to the input-mapping listener, with calls counting how often it
// ran.
struct Mapping {
    float scale = 0, x = 0, y = 0;
    int calls = 0;
};

// The tests read m right after this call without rendering, so the stage hands the current mapping
// to the listener as soon as it is set.
void Listen(CStage& stage, Mapping& m) {
    stage.SetInputMappingListener([&m](float scale, float x, float y) {
        m.scale = scale;
        m.x = x;
        m.y = y;
        ++m.calls;
    });
}

TEST(Letterbox, Layouts) {
    struct Case {
        const char* name;
        int windowW, windowH, gameW, gameH;
        bool sideCut;
        float scale, offsetX, offsetY, inputScale;
        bool bars;
        int barW, barH;
        int secondBarX, secondBarY;
    } cases[] = {
        {"window equal to the game", 800, 600, 800, 600, false, 1, 0, 0, 1, false, 0, 0, 0, 0},
        {"2:1 window, 4:3 game", 1600, 800, 800, 600, false, 800.0f / 600, 800.0f / 3, 0, 0.75f,
         true, 267, 800, 1333, 0},
        {"2:1 window, 4:3 game, side cut", 1600, 800, 800, 600, true, 2, 0, -200, 0.5f, false, 0, 0,
         0, 0},
        {"tall window", 600, 900, 800, 600, false, 0.75f, 0, 225, 800.0f / 600, true, 600, 225, 0,
         675},
        {"tall window, side cut", 600, 900, 800, 600, true, 1.5f, -300, 0, 600.0f / 900, false, 0,
         0, 0, 0},
        {"same ratio, twice the size", 1600, 1200, 800, 600, false, 2, 0, 0, 0.5f, false, 0, 0, 0,
         0},
    };
    // Scale is the smaller of window/game per axis, or the larger with side cut. For 1600x800 over
    // 800x600 that is 4/3, the game is about 1066.67 wide, offsetX is (1600-1066.67)/2 = 800/3,
    // and the second bar starts at 1333. The input scale is its inverse, 0.75. With side cut the
    // scale is 2, the game is 1200 high and offsetY is (800-1200)/2 = -200. A tall 600x900 window
    // gives 0.75, a 450 high game, 225 high bars and the second bar at y 675.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SetStageSettings(c.gameW, c.gameH, c.sideCut);
        CStage stage(nullptr, c.windowW, c.windowH);
        Mapping m;
        Listen(stage, m);
        EXPECT_FLOAT_EQ(stage.GetScreenScale(), c.scale);
        EXPECT_NEAR(stage.GetOffsetX(), c.offsetX, 1e-3);
        EXPECT_NEAR(stage.GetOffsetY(), c.offsetY, 1e-3);
        EXPECT_FLOAT_EQ(m.scale, c.inputScale);
        EXPECT_NEAR(m.x, c.offsetX, 1e-3);
        EXPECT_NEAR(m.y, c.offsetY, 1e-3);
        const CMatrix2D& matrix = stage.GetStageMatrix();
        EXPECT_FLOAT_EQ(matrix.a, c.scale);
        EXPECT_FLOAT_EQ(matrix.d, c.scale);
        EXPECT_NEAR(matrix.tx, c.offsetX, 1e-3);
        EXPECT_NEAR(matrix.ty, c.offsetY, 1e-3);
        // Both bar layers are shown or hidden together; the bar size and positions are only
        // checked when bars are expected.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(stage.GetBarLayer(i)->GetVisible(), c.bars);
        if (!c.bars) continue;
        ASSERT_TRUE(stage.GetBarSurface());
        EXPECT_EQ(stage.GetBarSurface()->GetWidth(), c.barW);
        EXPECT_EQ(stage.GetBarSurface()->GetHeight(), c.barH);
        EXPECT_EQ(stage.GetBarSurface()->GetPixelBits(), ISurface::PIXEL_24);
        EXPECT_EQ(stage.GetBarLayer(0)->GetLeft(), 0);
        EXPECT_EQ(stage.GetBarLayer(0)->GetTop(), 0);
        EXPECT_EQ(stage.GetBarLayer(1)->GetLeft(), c.secondBarX);
        EXPECT_EQ(stage.GetBarLayer(1)->GetTop(), c.secondBarY);
    }
}

// The game spans x 266.67 to 1333.33. Columns 265 and 1334 must be pure black, while 268 and 1331
// only need to be near white, since the scaled edge columns blend.
TEST(Letterbox, TheFrameShowsTheGameBetweenBlackBars) {
    test::SetStageSettings(800, 600);
    CStage stage(nullptr, 1600, 800);
    stage.SetRootLayer(test::ImageLayer(stage, test::SolidImage(stage, 800, 600, 0xFFFFFFFF)));
    stage.Render();
    test::CFrame frame(stage);
    ASSERT_EQ(frame.Width(), 1600);
    ASSERT_EQ(frame.Height(), 800);
    for (int y : {0, 400, 799}) {
        EXPECT_EQ(frame.At(0, y), kBlack);
        EXPECT_EQ(frame.At(265, y), kBlack);
        EXPECT_TRUE(frame.Near(268, y, kWhite));
        EXPECT_TRUE(frame.Near(800, y, kWhite));
        EXPECT_TRUE(frame.Near(1331, y, kWhite));
        EXPECT_EQ(frame.At(1334, y), kBlack);
        EXPECT_EQ(frame.At(1599, y), kBlack);
    }
}

TEST(Letterbox, SideCutFillsTheWindowAndCropsTopAndBottom) {
    test::SetStageSettings(800, 600, true);
    CStage stage(nullptr, 1600, 800);
    // Game rows above 150 are green, the rest red.
    SurfacePtr image = test::SolidImage(stage, 800, 600, 0xFFFF0000);
    image->Lock();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 800; ++x)
            reinterpret_cast<uint32_t*>(image->GetLine(y))[x] = 0xFF00FF00;
    image->Unlock();
    stage.SetRootLayer(test::ImageLayer(stage, image));
    Mapping m;
    Listen(stage, m);
    stage.Render();
    test::CFrame frame(stage);
    // Window row y shows game row (y + 200) / 2: row 0 is game row 100.
    EXPECT_TRUE(frame.Near(10, 0, 0x00FF00));
    // Row 96 shows game row (96+200)/2 = 148, still green; row 104 shows row 152, red. Rows near
    // the 150 boundary are avoided.
    EXPECT_TRUE(frame.Near(10, 96, 0x00FF00));
    EXPECT_TRUE(frame.Near(10, 104, 0xFF0000));
    EXPECT_TRUE(frame.Near(1599, 799, 0xFF0000));
    // The input mapping gives back the game position of a client point.
    const float clientX = 1000, clientY = 500;
    // With m.x 0, m.y -200 and scale 0.5: (1000-0)*0.5 = 500 and (500+200)*0.5 = 350.
    EXPECT_EQ(std::floor((clientX - m.x) * m.scale + 0.5f), 500);
    EXPECT_EQ(std::floor((clientY - m.y) * m.scale + 0.5f), 350);
}

TEST(Letterbox, SidePictureIsTiledIntoBothBars) {
    test::TempDir dir;
    // 3x2 picture with a distinct colour per pixel.
    CSurface picture;
    // Init and Save report success as false here, so the assertions expect false.
    ASSERT_FALSE(picture.Init(3, 2, ISurface::PIXEL_24, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<uint32_t*>(picture.GetLine(y))[x] =
                uint32_t(0x101010 * (y * 3 + x + 1));
    CPng png;
    CPng::CBuffer buffer(256);
    ASSERT_FALSE(png.Save(&picture, buffer, -1));
    const auto path = dir.write(
        "side.png", std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));

    test::SetStageSettings(800, 600, false, path.string());
    CStage stage(nullptr, 1600, 800);
    ASSERT_TRUE(stage.GetSidePicture());
    stage.Render();
    test::CFrame frame(stage);
    // Tiled from each bar's left edge: pixel (4,1) shows picture pixel (1,1), index 1*3+1+1 = 5,
    // so 0x505050.
    auto expected = [](int x, int y) { return uint32_t(0x101010 * ((y % 2) * 3 + x % 3 + 1)); };
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {4, 1}, {266, 799}, {100, 37}})
        EXPECT_EQ(frame.At(x, y), expected(x, y)) << x << "," << y;
    // The second bar shows the same surface from its own left edge.
    for (auto [x, y] : {std::pair{1333, 0}, {1335, 1}, {1599, 500}})
        EXPECT_EQ(frame.At(x, y), expected(x - 1333, y)) << x << "," << y;
}

TEST(Letterbox, GreySidePictureIsWidenedAndAMissingOneLeavesBlackBars) {
    test::TempDir dir;
    CSurface grey;
    ASSERT_FALSE(grey.Init(2, 1, ISurface::PIXEL_8, 0));
    grey.GetLine(0)[0] = 0x40;
    grey.GetLine(0)[1] = 0x80;
    CPng png;
    CPng::CBuffer buffer(256);
    ASSERT_FALSE(png.Save(&grey, buffer, -1));
    const auto path = dir.write(
        "grey.png", std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
    test::SetStageSettings(800, 600, false, path.string());
    {
        CStage stage(nullptr, 1600, 800);
        stage.Render();
        test::CFrame frame(stage);
        // The 8-bit grey value is copied into all three channels. Pixel (1,5) tiles back to
        // picture pixel (1,0), value 0x80.
        EXPECT_EQ(frame.At(0, 0), 0x404040u);
        EXPECT_EQ(frame.At(1, 5), 0x808080u);
    }
    // A side picture that cannot be loaded leaves GetSidePicture empty and the bars black, and
    // building the stage still succeeds.
    test::SetStageSettings(800, 600, false, (dir.path() / "missing.png").string());
    CStage stage(nullptr, 1600, 800);
    EXPECT_FALSE(stage.GetSidePicture());
    stage.Render();
    EXPECT_EQ(test::CFrame(stage).At(0, 0), kBlack);
}

}  // namespace
}  // namespace vantrel
