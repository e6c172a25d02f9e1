// The named-surface cache: sharing, the byte budget and oldest-first eviction.
#include "graphics/stage/surface_manager.h"

#include <gtest/gtest.h>

#include "file/file_factory.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// Each test gets a temporary folder holding four 4x4 PNG images named a to d and a loader set that
// reads PNG. Manager builds a cache over them with the given byte budget.
class SurfaceCache : public ::testing::Test {
  protected:
    SurfaceCache() {
        loaders->AddLoader(std::make_shared<CPng>());
        // Each image costs 64 bytes (4 x 4 x 4), so the counts below follow: two images are 128
        // bytes and three are 192.
        for (const char* name : {"a", "b", "c", "d"}) WriteImage(name, 0x10);
    }
    // A 4x4 RGBA image (64 bytes) whose pixels all hold `value`.
    void WriteImage(const std::string& name, uint8_t value) {
        CSurface s;
        s.Init(4, 4, ISurface::PIXEL_32, 0);
        // Multiplying by 0x01010101 repeats the byte in all four channels, e.g. 0x77 gives
        // 0x77777777, the pixel the first test reads back.
        s.Fill(0x01010101u * value);
        CPng::CBuffer buffer(128);
        CPng().Save(&s, buffer, -1);
        dir.write(name + ".png",
                  std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
    }
    // Acquire is keyed by the full path string, so every test passes names through this.
    std::string Name(const std::string& n) const { return (dir.path() / n).string(); }
    CSurfaceManager Manager(int64_t budget) {
        return CSurfaceManager(std::make_shared<CSurfaceFactory>(), loaders, budget);
    }

    test::TempDir dir;
    std::shared_ptr<CGraphicLoaders> loaders =
        std::make_shared<CGraphicLoaders>(std::make_shared<CFileFactory>());
};

TEST_F(SurfaceCache, SharedWhileInUseAndFreedAtOnceWithBudgetZero) {
    CSurfaceManager cache = Manager(0);
    SurfacePtr first = cache.Acquire(Name("a"));
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.Acquire(Name("a")), first);
    // UseCount counts Acquire calls not yet matched by Release: two here, and one after the first
    // Release.
    EXPECT_EQ(cache.UseCount(first), 2);
    EXPECT_EQ(cache.GetTotalBytes(), 64);
    std::weak_ptr<ISurface> watch = first;
    cache.Release(first);
    EXPECT_EQ(cache.UseCount(first), 1);
    cache.Release(first);
    first.reset();
    // The surface dies once the test's own pointer is reset, so the last Release left the cache
    // holding no reference.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(cache.GetTotalBytes(), 0);
    EXPECT_EQ(cache.CachedCount(), 0u);
    // Loaded again from the file, which changed meanwhile.
    WriteImage("a", 0x77);
    // The cache held nothing, so this Acquire reads the rewritten file.
    SurfacePtr again = cache.Acquire(Name("a"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetPixel(CPoint(0, 0)), 0x77777777u);
}

TEST_F(SurfaceCache, BudgetForTwoImagesEvictsTheOldest) {
    CSurfaceManager cache = Manager(128);
    SurfacePtr a = cache.Acquire(Name("a"));
    SurfacePtr b = cache.Acquire(Name("b"));
    cache.Release(a);
    cache.Release(b);
    EXPECT_TRUE(cache.IsCached(Name("a")));
    EXPECT_TRUE(cache.IsCached(Name("b")));
    EXPECT_EQ(cache.GetTotalBytes(), 128);

    // The budget is 128 bytes. Before c, 128 are held, and a and b stay cached.
    SurfacePtr c = cache.Acquire(Name("c"));  // nothing to trim yet: 192 bytes held
    EXPECT_EQ(cache.GetTotalBytes(), 192);
    SurfacePtr d = cache.Acquire(Name("d"));  // over budget: "a", the oldest, goes first
    EXPECT_FALSE(cache.IsCached(Name("a")));
    EXPECT_TRUE(cache.IsCached(Name("b")));
    // Only a was evicted: 192 - 64 + 64 = 192, with b still cached.
    EXPECT_EQ(cache.GetTotalBytes(), 192);

    // Acquiring a cached name returns the same object and takes it out of the cache.
    EXPECT_EQ(cache.Acquire(Name("b")), b);  // taken back from the cache
    EXPECT_EQ(cache.CachedCount(), 0u);
    SurfacePtr a2 = cache.Acquire(Name("a"));
    EXPECT_NE(a2, a);  // reloaded
    // Releases over budget free at once instead of caching.
    cache.Release(c);
    EXPECT_FALSE(cache.IsCached(Name("c")));
    // b, d and a2 are in use, 192 bytes, which is over the 128 budget, so c's bytes are freed
    // rather than cached.
    EXPECT_EQ(cache.GetTotalBytes(), 192);
}

TEST_F(SurfaceCache, DiscardClearCacheAndIgnoredReleases) {
    CSurfaceManager cache = Manager(1 << 20);
    SurfacePtr a = cache.Acquire(Name("a"));
    SurfacePtr b = cache.Acquire(Name("b"));
    SurfacePtr c = cache.Acquire(Name("c"));
    cache.Release(a);
    cache.Release(b);
    cache.Discard(Name("c"));  // in use: stays
    EXPECT_EQ(cache.ActiveCount(), 1u);
    cache.Discard(Name("a"));
    EXPECT_FALSE(cache.IsCached(Name("a")));
    // 128 bytes: b cached plus c in use.
    EXPECT_EQ(cache.GetTotalBytes(), 128);
    cache.ClearCache();
    EXPECT_EQ(cache.CachedCount(), 0u);
    // ClearCache drops b; only c, still in use, remains.
    EXPECT_EQ(cache.GetTotalBytes(), 64);
    cache.Release(std::make_shared<CSurface>());  // not ours
    cache.Release(nullptr);
    cache.Release(a);  // no longer held
    // Releasing a foreign surface, null, or a surface no longer held changes no count.
    EXPECT_EQ(cache.GetTotalBytes(), 64);
    EXPECT_EQ(cache.UseCount(c), 1);
    // A missing file gives null and adds nothing to the active count.
    EXPECT_FALSE(cache.Acquire(Name("missing")));
    EXPECT_EQ(cache.ActiveCount(), 1u);
}

TEST_F(SurfaceCache, StatisticsLines) {
    CSurfaceManager cache = Manager(1 << 20);
    // A bare name is not in the temporary folder, so nothing loads and the active line lists no
    // names.
    SurfacePtr b = cache.Acquire("b");
    EXPECT_EQ(cache.ActiveStatistics(), "Active(0.000000MB): ");
    b.reset();
    const std::string a = Name("a"), c = Name("c");
    SurfacePtr sa = cache.Acquire(a), sc = cache.Acquire(c);
    // 128 / 1048576 = 0.000122 MB with six decimals; each name is followed by ", ", a before c.
    EXPECT_EQ(cache.ActiveStatistics(), "Active(0.000122MB): " + a + ", " + c + ", ");
    EXPECT_EQ(cache.CacheStatistics(), "Cache (0.000000MB): ");
    cache.Release(sc);
    // 64 / 1048576 = 0.000061 MB, c alone now cached.
    EXPECT_EQ(cache.CacheStatistics(), "Cache (0.000061MB): " + c + ", ");
}

}  // namespace
}  // namespace vantrel
