// Images decoded ahead of need: what the cache hands out is what it would
// have loaded itself, the cache's rules are unchanged, a file changed after
// it was read is loaded again, and the worker stops cleanly.
#include "graphics/stage/image_predictor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "debug/log.h"
#include "file/file_factory.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "graphics/memory_surface.h"
#include "graphics/stage/surface_manager.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

std::shared_ptr<CGraphicLoaders> Loaders(std::shared_ptr<CFileFactory> files) {
    auto loaders = std::make_shared<CGraphicLoaders>(std::move(files));
    loaders->AddLoader(std::make_shared<CPng>());
    loaders->AddLoader(std::make_shared<CJpg>());
    loaders->AddLoader(std::make_shared<CPsdLoader>());
    return loaders;
}

bool SamePixels(ISurface& a, ISurface& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        a.GetPixelBits() != b.GetPixelBits())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetLine(y), b.GetLine(y), size_t(a.GetPitch())) != 0) return false;
    return true;
}

class Prediction : public ::testing::Test {
  protected:
    // A width x height RGBA picture with a gradient seeded by `seed`.
    void WriteImage(const std::string& file, int width, int height, int seed) {
        CSurface s;
        s.Init(width, height, ISurface::PIXEL_32, 0);
        s.Lock();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = uint32_t(x * 7 + y * 13 + seed) * 0x01030507u | 0xFF000000u;
                std::memcpy(s.GetLine(y) + x * 4, &v, 4);
            }
        CPng::CBuffer buffer(1024);
        CPng().Save(&s, buffer, -1);
        dir.write(file, std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
    }
    std::string Name(const std::string& n) const { return (dir.path() / n).string(); }
    void Start(int64_t cacheBudget, int64_t predictBudget) {
        cache = std::make_unique<CSurfaceManager>(surfaces, loaders, cacheBudget);
        predictor = std::make_unique<CImagePredictor>(
            loaders, [] { return Loaders(nullptr); }, surfaces, predictBudget);
        cache->SetPredictor(predictor.get());
    }
    // Every predicted name read and decoded.
    void Settle() { predictor->WaitIdle(); }
    // The picture as the cache loads it without prediction.
    SurfacePtr Fresh(const std::string& name) {
        CSurfaceManager plain(surfaces, Loaders(std::make_shared<CFileFactory>()), 0);
        return plain.Acquire(name);
    }

    test::TempDir dir;
    std::shared_ptr<CSurfaceFactory> surfaces = std::make_shared<CSurfaceFactory>();
    std::shared_ptr<CGraphicLoaders> loaders = Loaders(std::make_shared<CFileFactory>());
    std::unique_ptr<CSurfaceManager> cache;
    std::unique_ptr<CImagePredictor> predictor;
};

TEST_F(Prediction, TakenPicturesAreTheLoadedOnesAndTheCacheRulesHold) {
    WriteImage("bg.png", 64, 48, 1);
    WriteImage("sprite.png", 16, 16, 2);
    Start(0, 1 << 20);
    // Found without its extension, as the loader search finds it.
    predictor->Predict({Name("bg"), Name("sprite.png")});
    Settle();
    EXPECT_EQ(predictor->ReadyNames().size(), 2u);
    EXPECT_EQ(predictor->ReadyBytes(), 64 * 48 * 4 + 16 * 16 * 4);
    // Held outside the cache's total until taken.
    EXPECT_EQ(cache->GetTotalBytes(), 0);

    SurfacePtr bg = cache->Acquire(Name("bg"));
    ASSERT_TRUE(bg);
    EXPECT_TRUE(SamePixels(*bg, *Fresh(Name("bg"))));
    EXPECT_EQ(predictor->TakenCount(), 1u);
    EXPECT_EQ(cache->GetTotalBytes(), 64 * 48 * 4);
    EXPECT_EQ(cache->UseCount(bg), 1);
    // Budget 0: released means freed, as without prediction.
    std::weak_ptr<ISurface> watch = bg;
    cache->Release(bg);
    bg.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(cache->GetTotalBytes(), 0);
    EXPECT_EQ(cache->CachedCount(), 0u);

    // A new prediction drops the names it no longer lists.
    predictor->Predict({Name("other")});
    EXPECT_EQ(predictor->ReadyBytes(), 0);
    EXPECT_TRUE(predictor->ReadyNames().empty());
}

TEST_F(Prediction, AFileChangedOrRemovedAfterItWasReadIsLoadedAsItIsNow) {
    WriteImage("a.png", 8, 8, 1);
    WriteImage("b.png", 8, 8, 2);
    WriteImage("c.png", 8, 8, 3);
    Start(0, 1 << 20);
    predictor->Predict({Name("a"), Name("b"), Name("c")});
    Settle();
    ASSERT_EQ(predictor->ReadyNames().size(), 3u);
    // Rewritten (a new file, as a save screen's thumbnail is written).
    WriteImage("a.png", 8, 8, 9);
    // Removed.
    std::filesystem::remove(dir.path() / "b.png");
    // Another candidate appears ahead of the one read: c is now c itself.
    WriteImage("c", 4, 4, 5);

    SurfacePtr a = cache->Acquire(Name("a"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(SamePixels(*a, *Fresh(Name("a"))));
    EXPECT_FALSE(cache->Acquire(Name("b")));
    SurfacePtr c = cache->Acquire(Name("c"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetWidth(), 4);
    EXPECT_EQ(predictor->TakenCount(), 0u);
}

TEST_F(Prediction, MessagesOfADecodeAreWrittenOnceWhereTheLoadWritesThem) {
    // Cut off inside its image data: the decoder reports it.
    WriteImage("broken.png", 64, 64, 1);
    const std::string whole = test::readFile(dir.path() / "broken.png");
    dir.write("broken.png", whole.substr(0, whole.size() / 2));
    WriteImage("fine.png", 8, 8, 1);
    CLogSink& sink = CLogSink::instance();
    sink.setDebugMode(1);
    sink.setDebugLevel(3);
    sink.setCapture(true);
    Start(0, 1 << 20);
    predictor->Predict({Name("broken.png"), Name("fine")});
    Settle();
    EXPECT_EQ(sink.takeCaptured(), "") << "the worker wrote to the log";
    EXPECT_FALSE(cache->Acquire(Name("broken.png")));
    const std::string withPrediction = sink.takeCaptured();
    EXPECT_NE(withPrediction.find("broken.png"), std::string::npos) << withPrediction;
    cache->SetPredictor(nullptr);
    EXPECT_FALSE(cache->Acquire(Name("broken.png")));
    EXPECT_EQ(withPrediction, sink.takeCaptured());
    EXPECT_TRUE(cache->Acquire(Name("fine")));
    sink.setCapture(false);
    sink.setDebugMode(0);
    sink.setDebugLevel(0);
}

TEST_F(Prediction, BudgetLimitsWhatIsKeptAndAPictureBeingDecodedIsWaitedFor) {
    WriteImage("big.png", 256, 256, 1);
    WriteImage("small.png", 8, 8, 2);
    // Room for the small picture only.
    Start(0, 1024);
    predictor->Predict({Name("big"), Name("small")});
    Settle();
    EXPECT_EQ(predictor->ReadyNames(), std::vector<std::string>{Name("small")});
    EXPECT_LE(predictor->ReadyBytes(), 1024);

    // Taken while the worker may still be on it: waited for, same picture.
    predictor.reset();
    cache.reset();
    Start(0, 1 << 20);
    predictor->Predict({Name("big")});
    predictor->Pump();
    SurfacePtr big = cache->Acquire(Name("big"));
    ASSERT_TRUE(big);
    EXPECT_TRUE(SamePixels(*big, *Fresh(Name("big"))));
    cache->Release(big);
}

TEST_F(Prediction, StopsWithWorkQueuedOrRunning) {
    for (int i = 0; i < 6; ++i) WriteImage("p" + std::to_string(i) + ".png", 512, 512, i);
    Start(0, 64 << 20);
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) names.push_back(Name("p" + std::to_string(i)));
    predictor->Predict(names);
    predictor->Pump();
    predictor->Pump();
    cache->SetPredictor(nullptr);
    predictor.reset();  // joins; nothing leaks, nothing hangs
    SUCCEED();
}

}  // namespace
}  // namespace vantrel
