// The `.mja` reader and its clock: frames found by walking their lengths,
// the frame due by the engine's frame clock, stop or loop at the last frame,
// and files refused before anything is allocated for them.
#include "graphics/video/mja.h"

#include <gtest/gtest.h>

#include <memory>

#include "file/file.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween_registry.h"
#include "mja_fixture.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using namespace test;

// Frame i of the test movies is grey at 10 * i (distinct after JPEG).
uint32_t greyOf(int i) {
    // The same level in all three bytes: i = 12 gives 120, which is 0x787878.
    const uint32_t g = uint32_t(10 * i);
    return g << 16 | g << 8 | g;
}

struct MovieFixture {
    TempDir dir;
    std::shared_ptr<CSurface> surface = std::make_shared<CSurface>();
    CMja movie;

    // Returns true on failure, as both the file open and movie.Open report it, so tests expect
    // false for a movie that plays.
    bool open(const std::string& bytes, bool loop = false) {
        dir.write("m.mja", bytes);
        auto file = std::make_shared<CFile>();
        if (file->open((dir.path() / "m.mja").string())) return true;
        return movie.Open(surface, file, loop);
    }
    // The grey level of the frame shown (its blue byte).
    int shownGrey() const {
        // -1 until the movie has given the surface a size; any byte works, because the greys are
        // equal in every channel.
        return surface->GetWidth() ? int(surface->GetPixel(CPoint(1, 1)) & 0xFF) : -1;
    }
    // Moves the frame clock to `time` and lets the movie update. The grey is then rounded to a
    // frame index, so JPEG drift of up to 4 is absorbed: 121 gives (121 + 5) / 10 = 12.
    int frameAt(int64_t time) {
        UpdateTweens(time);
        movie.Update();
        return (shownGrey() + 5) / 10;
    }
};

std::string greyMovie(int frames, uint32_t fps, bool alpha) {
    std::vector<MjaFrame> list;
    // Alpha 100 + i, so each frame's alpha is distinct too.
    for (int i = 0; i < frames; ++i) list.push_back(solidFrame(8, 8, greyOf(i), uint8_t(100 + i)));
    return makeMja(fps, alpha, list);
}

TEST(Mja, TenFramesASecondShowEachFrameOnTimeAndStopAtTheLast) {
    MovieFixture m;
    ASSERT_FALSE(m.open(greyMovie(25, 10, false)));
    EXPECT_EQ(m.movie.GetFrames().size(), 25u);
    EXPECT_EQ(m.surface->GetPixelBits(), ISurface::PIXEL_24);
    EXPECT_EQ(m.shownGrey(), 0);  // frame 0 at once
    // The first update starts the clock; frame 1 is due 100 ms later.
    EXPECT_EQ(m.frameAt(5000), 0);
    EXPECT_EQ(m.frameAt(5099), 0);
    // At 10 fps each frame lasts 100 ms from the start at 5000. So 6250 is 1250 ms, frame 12, and
    // 7400 is 2400 ms, frame 24, the last.
    EXPECT_EQ(m.frameAt(5100), 1);
    EXPECT_EQ(m.frameAt(6250), 12);
    EXPECT_TRUE(m.movie.IsPlaying());
    EXPECT_EQ(m.frameAt(7399), 23);
    EXPECT_TRUE(m.movie.IsPlaying());
    EXPECT_EQ(m.frameAt(7400), 24);
    EXPECT_FALSE(m.movie.IsPlaying());
    // The last frame stays.
    EXPECT_EQ(m.frameAt(9000), 24);
}

TEST(Mja, LoopingRestartsTheClockAtTheLastFrame) {
    MovieFixture m;
    ASSERT_FALSE(m.open(greyMovie(25, 10, false), true));
    m.frameAt(1000);
    // Started at 1000, frame 24 is due at 3400, where the clock restarts. So frame 1 comes at 3400
    // + 100 = 3500.
    EXPECT_EQ(m.frameAt(3400), 24);
    EXPECT_TRUE(m.movie.IsPlaying());
    EXPECT_EQ(m.frameAt(3417), 0);
    EXPECT_EQ(m.frameAt(3500), 1);
    EXPECT_TRUE(m.movie.IsPlaying());
}

TEST(Mja, AlphaPicturesBecomeTheAlphaChannel) {
    MovieFixture m;
    ASSERT_FALSE(m.open(greyMovie(3, 30, true)));
    EXPECT_EQ(m.surface->GetPixelBits(), ISurface::PIXEL_32);
    // Alpha is the top byte of the 32-bit pixel; frame 0 carries 100, with room for JPEG drift.
    EXPECT_NEAR(int(m.surface->GetPixel(CPoint(2, 2)) >> 24), 100, 2);
    m.frameAt(0);
    // At 30 fps a frame lasts about 33 ms, so 70 ms after the start is frame 2, alpha 102.
    m.frameAt(70);
    EXPECT_NEAR(int(m.surface->GetPixel(CPoint(2, 2)) >> 24), 102, 2);
}

TEST(Mja, DamagedFilesAreRefused) {
    const MjaFrame frame = solidFrame(8, 8, 0x808080);
    const std::string good = makeMja(10, true, {frame, frame});
    auto withLength = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        std::string le;
        putLittle32(le, value);
        bytes.replace(at, 4, le);
        return bytes;
    };
    // The 8-byte header, the colour length, then the colour JPEG.
    const size_t alphaLengthAt = 8 + 4 + frame.colour.size();
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not MJA", "MJB" + good.substr(3)},
        {"short header", good.substr(0, 6)},
        {"no frame", good.substr(0, 8)},
        {"zero frames per second", makeMja(0, true, {frame})},
        {"colour length past the end", withLength(8, 0x7FFFFFF0)},
        {"alpha length past the end", withLength(alphaLengthAt, uint32_t(good.size()))},
        {"alpha missing", makeMja(10, false, {frame}).replace(3, 1, 1, '\x01')},
        {"length cut short", good + "\x01\x02"},
        {"first frame not a JPEG", makeMja(10, false, {{"not a jpeg", ""}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovieFixture m;
        // Each damaged file fails to open and leaves nothing playing.
        EXPECT_TRUE(m.open(c.bytes));
        EXPECT_FALSE(m.movie.IsPlaying());
    }
    MovieFixture m;
    EXPECT_FALSE(m.open(good));
}

TEST(Mja, AFrameThatDoesNotDecodeLeavesTheMovieRunning) {
    MovieFixture m;
    const MjaFrame good = solidFrame(8, 8, greyOf(5));
    // The middle frame begins with a JPEG start marker but does not decode; it is due at 100 ms.
    // The last frame, grey 50, still shows at 200 ms and ends the movie.
    ASSERT_FALSE(m.open(makeMja(10, false, {good, {"\xFF\xD8 broken", ""}, good})));
    m.frameAt(0);
    m.frameAt(100);
    EXPECT_TRUE(m.movie.IsPlaying());
    EXPECT_EQ(m.frameAt(200), 5);
    EXPECT_FALSE(m.movie.IsPlaying());
}

}  // namespace
}  // namespace vantrel
