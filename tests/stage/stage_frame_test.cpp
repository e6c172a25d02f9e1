// The stage's frame: back-end choice, clearing, drawing order, the stage
// advance, movies and the picture written as PNG.
#include <gtest/gtest.h>

#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/layer/animation_layer.h"
#include "graphics/layer/display_container.h"
#include "graphics/stage/video_player.h"
#include "graphics/tween/tween_registry.h"
#include "stage_fixture.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// A display object that counts its event passes and draws.
class CProbe : public CDisplayObject {
  public:
    void ProcessEvents(const CMatrix2D& matrix, float, int) override {
        ++events;
        lastMatrix = matrix;
    }
    void Draw(const CMatrix2D&, float, int) override { ++draws; }
    int events = 0, draws = 0;
    CMatrix2D lastMatrix;
};

// A root container with a settable number of children.
class CContainerProbe : public CProbe, public IDisplayContainer {
  public:
    size_t GetChildCount() const override { return children; }
    size_t children = 0;
};

class CFakeVideo : public IVideoPlayer {
  public:
    bool Play(const std::string&) override { return false; }
    void Stop() override { playing = false; }
    bool IsPlaying() const override { return playing; }
    void Update() override { ++updates; }
    SurfacePtr DrawPicture() override {
        fresh = false;
        return picture;
    }
    bool HasUndrawnPicture() const override { return fresh; }
    void SetPictureSize(int, int, bool) override {}
    bool playing = true;
    bool fresh = true;
    int updates = 0;
    SurfacePtr picture;
};

// Paints the whole back buffer one colour, as a stale previous frame would.
void Smear(CStage& stage, uint32_t bgra) {
    ISurface* target = stage.GetRenderer()->GetRenderTarget();
    target->Lock();
    target->Fill(bgra);
    target->Unlock();
}

TEST(StageFrame, HeadlessStageUsesTheSoftwareBackEndAndFillsInTheGameSize) {
    test::SetStageSettings(0, 0);
    CStage stage(nullptr, 640, 360);
    EXPECT_TRUE(stage.IsSoftwareRenderer());
    EXPECT_EQ(stage.GetGameWidth(), 640);
    EXPECT_EQ(stage.GetGameHeight(), 360);
    EXPECT_EQ(CDynamicVariables::instance().getInt("ini.Width"), 640);
    EXPECT_EQ(CDynamicVariables::instance().getInt("ini.Height"), 360);
    EXPECT_EQ(stage.GetClearFrames(), CStage::kInitialClearFrames);
    // Transition surfaces of the game size.
    ASSERT_TRUE(stage.GetTransitionLayer());
    EXPECT_EQ(stage.GetTransitionLayer()->GetImage()->GetPixelBits(), ISurface::PIXEL_24);
    EXPECT_EQ(stage.GetTransitionLayer()->GetImage()->GetWidth(), 640);
    ASSERT_TRUE(stage.GetTransitionMask());
    EXPECT_EQ(stage.GetTransitionMask()->GetPixelBits(), ISurface::PIXEL_8);
    ASSERT_TRUE(stage.GetRuleSurface());
    EXPECT_EQ(stage.GetRuleSurface()->GetHeight(), 360);
    EXPECT_EQ(stage.GetScreenshot()->GetWidth(), 0);
}

TEST(StageFrame, FirstFramesAreClearedThenOnlyAnEmptyRootClears) {
    test::SetStageSettings(64, 48);
    CStage stage(nullptr, 64, 48);
    auto root = std::make_shared<CContainerProbe>();
    root->children = 1;
    stage.SetRootLayer(root);
    for (int frame = 0; frame < 4; ++frame) {
        Smear(stage, 0xFF123456);
        stage.Render();
        const bool cleared = frame < CStage::kInitialClearFrames;
        EXPECT_EQ(test::CFrame(stage).At(5, 5), cleared ? 0u : 0x123456u) << frame;
    }
    EXPECT_EQ(stage.GetClearFrames(), 0);
    EXPECT_EQ(root->draws, 4);
    root->children = 0;
    Smear(stage, 0xFF123456);
    stage.Render();
    EXPECT_EQ(test::CFrame(stage).At(5, 5), 0u);
    // Without any root every frame is cleared as well.
    stage.SetRootLayer(nullptr);
    Smear(stage, 0xFF123456);
    stage.Render();
    EXPECT_EQ(test::CFrame(stage).At(5, 5), 0u);
}

TEST(StageFrame, SlidersAboveTheRootAndShownMessageLayersAboveBoth) {
    test::SetStageSettings(64, 48);
    CStage stage(nullptr, 64, 48);
    stage.SetRootLayer(test::ImageLayer(stage, test::SolidImage(stage, 64, 48, 0xFF0000FF)));
    stage.GetSliders()["b"] = test::ImageLayer(stage, test::SolidImage(stage, 20, 20, 0xFF00FF00));
    // A slider with a smaller key is drawn first, under the other.
    stage.GetSliders()["a"] =
        test::ImageLayer(stage, test::SolidImage(stage, 30, 30, 0xFF404040), 0, 0);
    stage.GetMessageLayers()["z"] = {
        test::ImageLayer(stage, test::SolidImage(stage, 10, 10, 0xFFFF0000)), false};
    stage.GetMessageLayers()["hidden"] = {
        test::ImageLayer(stage, test::SolidImage(stage, 64, 48, 0xFFFFFFFF)), true};
    stage.Render();
    test::CFrame frame(stage);
    EXPECT_EQ(frame.At(5, 5), 0xFF0000u);    // message layer
    EXPECT_EQ(frame.At(15, 15), 0x00FF00u);  // slider "b" over slider "a"
    EXPECT_EQ(frame.At(25, 25), 0x404040u);  // slider "a"
    EXPECT_EQ(frame.At(40, 40), 0x0000FFu);  // root
}

TEST(StageFrame, AdvanceGivesEventsUnlessATransitionRuns) {
    test::SetStageSettings(100, 100);
    CStage stage(nullptr, 200, 100);
    auto root = std::make_shared<CProbe>();
    auto slider = std::make_shared<CProbe>();
    auto shown = std::make_shared<CProbe>();
    auto hidden = std::make_shared<CProbe>();
    stage.SetRootLayer(root);
    stage.GetSliders()["s"] = slider;
    stage.GetMessageLayers()["m"] = {shown, false};
    stage.GetMessageLayers()["h"] = {hidden, true};
    stage.Update();
    EXPECT_EQ(root->events, 1);
    EXPECT_EQ(slider->events, 1);
    EXPECT_EQ(shown->events, 1);
    EXPECT_EQ(hidden->events, 0);
    EXPECT_FLOAT_EQ(root->lastMatrix.tx, 50.0f);  // the stage matrix
    stage.SetTransitionState(1);
    stage.Update();
    EXPECT_EQ(root->events, 1);
    EXPECT_EQ(slider->events, 1);
    stage.SetTransitionState(0);
    stage.Update();
    EXPECT_EQ(root->events, 2);
}

TEST(StageFrame, AMovieCoversTheWindowInsteadOfTheLayersWhileTheAdvanceRuns) {
    test::SetStageSettings(64, 48);
    CStage stage(nullptr, 64, 48);
    auto video = std::make_shared<CFakeVideo>();
    auto root = std::make_shared<CProbe>();
    stage.SetRootLayer(root);
    stage.SetVideoPlayer(video);
    // Before its first picture the movie shows black.
    Smear(stage, 0xFF00AA00);
    stage.Render();
    stage.Update();
    EXPECT_EQ(test::CFrame(stage).At(1, 1), 0x000000u);
    EXPECT_EQ(stage.GetClearFrames(), CStage::kInitialClearFrames);
    EXPECT_EQ(root->draws, 0);
    EXPECT_EQ(root->events, 1);
    EXPECT_EQ(video->updates, 1);
    // A picture of another size is stretched over the whole window.
    video->picture = test::SolidImage(stage, 8, 6, 0xFFCC3300);
    video->fresh = true;
    EXPECT_TRUE(stage.HasUndrawnMoviePicture());
    stage.Render();
    EXPECT_FALSE(stage.HasUndrawnMoviePicture());
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {32, 24}})
        EXPECT_EQ(test::CFrame(stage).At(x, y), 0xCC3300u) << x << "," << y;
    EXPECT_EQ(root->draws, 0);
    // Without a new picture the back buffer keeps the last one: the frame is
    // not drawn again (the smear stays) until the window loses its picture.
    const uint64_t skipped = stage.GetSkippedFrames();
    Smear(stage, 0xFF00AA00);
    stage.Render();
    EXPECT_EQ(stage.GetSkippedFrames(), skipped + 1);
    EXPECT_EQ(test::CFrame(stage).At(5, 5), 0x00AA00u);
    stage.Invalidate();
    stage.Render();
    EXPECT_EQ(test::CFrame(stage).At(5, 5), 0xCC3300u);
    video->playing = false;
    stage.Render();
    stage.Update();
    EXPECT_EQ(root->draws, 1);
    EXPECT_EQ(video->updates, 1);
}

TEST(StageFrame, TransitionOverlayIsDrawnOverTheRootOnlyWhileATransitionRuns) {
    test::SetStageSettings(64, 48);
    CStage stage(nullptr, 64, 48);
    // A root without pages: the captured overlay is opaque black.
    stage.SetRootLayer(test::ImageLayer(stage, test::SolidImage(stage, 64, 48, 0xFF0000FF)));
    stage.Render();
    EXPECT_EQ(test::CFrame(stage).At(3, 3), 0x0000FFu);
    stage.SetTransitionState(1);
    stage.Render();
    EXPECT_FALSE(stage.GetNeedCapture());
    EXPECT_EQ(test::CFrame(stage).At(3, 3), 0x000000u);
    stage.SetTransitionState(0);
    stage.Render();
    EXPECT_EQ(test::CFrame(stage).At(3, 3), 0x0000FFu);
}

TEST(StageFrame, ScreenPngHoldsThePresentedFrameWithBars) {
    test::TempDir dir;
    test::SetStageSettings(100, 100);
    CStage stage(nullptr, 300, 100);
    stage.SetRootLayer(test::ImageLayer(stage, test::SolidImage(stage, 100, 100, 0xFFFFFFFF)));
    stage.Render();
    const std::string path = (dir.path() / "shot.png").string();
    ASSERT_FALSE(stage.WriteScreenPng(path));
    CFile file;
    ASSERT_FALSE(file.open(path));
    CSurface shot;
    CPng png;
    ASSERT_FALSE(png.Load(&shot, file));
    EXPECT_EQ(shot.GetPixelBits(), ISurface::PIXEL_24);
    ASSERT_EQ(shot.GetWidth(), 300);
    ASSERT_EQ(shot.GetHeight(), 100);
    EXPECT_EQ(shot.GetPixel(CPoint(50, 50)) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot.GetPixel(CPoint(150, 50)) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.GetPixel(CPoint(250, 50)) & 0xFFFFFF, 0u);
    EXPECT_TRUE(stage.WriteScreenPng((dir.path() / "no" / "such" / "folder.png").string()));
}

// A frame in which nothing visible changed is not composed again; any write
// to what the frame shows (a property, the tree, an image's pixels, the
// stage's own lists, a transition, an uncovered window) draws the next one.
TEST(StageFrame, UnchangedFramesAreNotComposedAgain) {
    test::SetStageSettings(64, 48);
    CStage stage(nullptr, 64, 48);
    auto root = std::make_shared<CContainerProbe>();
    root->children = 1;
    stage.SetRootLayer(root);
    SurfacePtr image = test::SolidImage(stage, 8, 8, 0xFF0000FF);
    LayerPtr layer = test::ImageLayer(stage, image, 4, 4);
    stage.GetSliders()["s"] = layer;
    auto composed = [&stage] {
        const uint64_t before = stage.GetComposedFrames();
        stage.Render();
        return stage.GetComposedFrames() > before;
    };
    while (stage.GetClearFrames() > 0) stage.Render();
    EXPECT_FALSE(composed());
    EXPECT_FALSE(composed());
    // The skipped frame still holds the last picture.
    EXPECT_EQ(test::CFrame(stage).At(5, 5), 0x0000FFu);

    const std::function<void()> changes[] = {
        [&] { layer->SetLeft(10); },
        [&] { layer->SetAlpha(128); },
        [&] { layer->SetAlpha(255); },
        [&] { layer->SetVisible(false); },
        [&] { layer->SetVisible(true); },
        [&] {
            image->Lock();
            image->Fill(0xFF00FF00);
            image->Unlock();
        },
        [&] { stage.GetSliders()["t"] = std::make_shared<CDisplayObject>(); },
        [&] { stage.GetSliders().erase("t"); },
        [&] { stage.Invalidate(); },
        [&] { stage.UpdateLayout(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_TRUE(composed()) << "change " << i;
        EXPECT_FALSE(composed()) << "change " << i;
    }
    // Setting a value a property already has is no change.
    layer->SetLeft(10);
    layer->SetAlpha(255);
    EXPECT_FALSE(composed());
    EXPECT_EQ(test::CFrame(stage).At(11, 5), 0x00FF00u);
    // A running transition draws every frame.
    stage.SetTransitionState(1);
    EXPECT_TRUE(composed());
    EXPECT_TRUE(composed());
    stage.EndTransition();
    EXPECT_TRUE(composed());
    EXPECT_FALSE(composed());
    // Switched off, every frame is composed.
    stage.SetSkipUnchangedFrames(false);
    EXPECT_TRUE(composed());
    EXPECT_TRUE(composed());
}

// A cell animation changes the picture with the clock alone: the frame at
// which its next cell is due is drawn, the frames between are not, and once
// the last cell shows nothing more is drawn.
TEST(StageFrame, CellAnimationIsDrawnWhenItsNextCellIsDue) {
    test::SetStageSettings(64, 48);
    CStage stage(nullptr, 64, 48);
    auto root = std::make_shared<CContainerProbe>();
    root->children = 1;
    stage.SetRootLayer(root);
    UpdateTweens(1000);
    auto animation = std::make_shared<CAnimationLayer>();
    animation->ResetCells(test::ImageLayer(stage, test::SolidImage(stage, 8, 8, 0xFFFF0000)));
    animation->AddCell(test::ImageLayer(stage, test::SolidImage(stage, 8, 8, 0xFF00FF00)), 100);
    animation->AddCell(test::ImageLayer(stage, test::SolidImage(stage, 8, 8, 0xFF0000FF)), 200);
    stage.GetSliders()["a"] = animation;
    std::string drawn;
    for (int t = 1000; t <= 1400; t += 20) {
        UpdateTweens(t);
        const uint64_t before = stage.GetComposedFrames();
        stage.Render();
        if (stage.GetComposedFrames() > before) drawn += std::to_string(t) + " ";
    }
    // The first frames (cleared), each cell's time, and nothing after the
    // last key (from which the animation shows nothing).
    EXPECT_EQ(drawn, "1000 1020 1100 1200 ");
}

}  // namespace
}  // namespace vantrel
