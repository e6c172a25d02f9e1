// Movie layers in the built engine, headless: a three-frame `.mja` with
// alpha at 10 frames per second (six engine frames per movie frame) shown,
// placed, stopped or looped, waited for, refused, saved and loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "mja_fixture.h"
#include "scenario_pictures.h"
#include "support/engine_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The movie: red, then green, then blue at alpha 128.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
// Blue at alpha 128 over the background.
constexpr uint32_t kHalfBlue = 0x181897;

::testing::AssertionResult about(uint32_t actual, uint32_t expected) {
    // Compares the low 24 bits one channel at a time and lets each differ by up to 8. The top byte
    // is ignored.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
        if (std::abs(a - e) > 8)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not about " << expected;
    }
    return ::testing::AssertionSuccess();
}

// Writes mv.mja: three solid frames of width x height (red, green, then blue at alpha 128), at 10
// frames per second with alpha.
struct MovieGame : LayerGame {
    explicit MovieGame(int width = 20, int height = 20) {
        write("mv.mja", makeMja(10, true,
                                {solidFrame(width, height, kRed), solidFrame(width, height, kGreen),
                                 solidFrame(width, height, 0x0000FF, 128)}));
    }
};

// Colour at (x, y) in the screenshot taken at the given engine frame.
uint32_t at(const fs::path& shots, int frame, int x, int y) {
    return colourAt(framePicture(shots, frame), x, y);
}

// The 20x20 movie at left 30, top 20 covers x 30-49 and y 20-39, so (40, 30) is inside it and (29,
// 30) lies just left of it. At frame 12 the mark at (2, 2) must still be missing. By frame 20 the
// last, half-transparent frame shows and the wait has ended.
TEST(MovieLayerScenario, FramesFollowTheClockAndWaitVideoWaitsForTheEnd) {
    MovieGame game;
    TempDir shots;
    // After the wait a green mark appears in the top-left corner.
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[video id=mv file=mv]\n[lyprop id=mv left=30 top=20]\n[flip]\n"
               "[wait video=mv]\n[lyc id=mark file=green][lyprop id=mark left=-30 top=-30]\n"
               "[flip]\n[stop]\n");
    auto r = runWith(game, 24, "", "4,11,12,20", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_TRUE(about(at(shots.path(), 4, 40, 30), kRed));
    EXPECT_EQ(at(shots.path(), 4, 29, 30), kBackground);
    EXPECT_TRUE(about(at(shots.path(), 11, 40, 30), kGreen));
    EXPECT_EQ(at(shots.path(), 12, 2, 2), kBackground) << "the wait ended early";
    EXPECT_TRUE(about(at(shots.path(), 20, 40, 30), kHalfBlue));
    EXPECT_TRUE(about(at(shots.path(), 20, 2, 2), kGreen)) << "the wait did not end";
}

// With loop=1 the movie shows red again at frame 16. The wait never ends, so at frame 40 the mark
// is still missing from (2, 2).
TEST(MovieLayerScenario, ALoopingMovieStartsAgainAndIsNeverWaitedOut) {
    MovieGame game;
    TempDir shots;
    game.write("main.iet",
               "[lyc id=0 file=bg]\n[video id=mv file=mv loop=1]\n[lyprop id=mv left=30 top=20]\n"
               "[flip]\n[wait video=mv]\n[lyc id=mark file=green][flip]\n[stop]\n");
    auto r = runWith(game, 40, "", "16,40", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_TRUE(about(at(shots.path(), 16, 40, 30), kRed));
    EXPECT_EQ(at(shots.path(), 40, 2, 2), kBackground);
}

// A 20x10 movie at left 30, top 25 covers x 30-49 and y 25-34 around (40, 30). Turned 90 degrees
// about that centre, it covers x 35-44 and y 20-39, taking in (40, 22) and leaving (32, 30).
// Doubled, it covers x 20-59 and y 20-39, taking in (22, 22).
TEST(MovieLayerScenario, ScaledAndRotatedAboutTheCentre) {
    struct Case {
        const char* properties;
        int insideX, insideY;    // covered only after the change
        int outsideX, outsideY;  // covered only before it
    } cases[] = {
        {"rotate=90", 40, 22, 32, 30},
        {"xscale=200 yscale=200", 22, 22, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        MovieGame game(20, 10);  // centred on (40, 30)
        TempDir shots;
        game.write("main.iet", std::string("[lyc id=0 file=bg]\n[video id=mv file=mv]\n"
                                           "[lyprop id=mv left=30 top=25 ") +
                                   c.properties + "]\n[flip]\n[stop]\n");
        auto r = runWith(game, 3, "", "3", shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_TRUE(about(at(shots.path(), 3, 40, 30), kRed));
        EXPECT_TRUE(about(at(shots.path(), 3, c.insideX, c.insideY), kRed));
        // A negative x marks a case with no point that only the unchanged movie covers.
        if (c.outsideX >= 0) {
            EXPECT_EQ(at(shots.path(), 3, c.outsideX, c.outsideY), kBackground);
        }
    }
}

// The layer first gets a red picture. Both failing [video] commands must be logged with their
// script line, and afterwards the layer must still show red.
TEST(MovieLayerScenario, FailedOpensAreReportedAndLeaveTheLayerAlone) {
    MovieGame game;
    TempDir shots;
    game.write("bad.mja", "JUNK, not a movie");
    game.write("main.iet",
               "[lyc id=0 file=bg][lyc id=mv file=red][flip]\n"
               "[video id=mv file=missing]\n"
               "[video id=mv file=bad]\n"
               "[flip]\n[stop]\n");
    auto r = runWith(game, 3, "", "3", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_NE(
        r.log.find("main.iet(2): [video file=\"missing\"] 指定されたファイルは見つかりません。"),
        std::string::npos)
        << r.log;
    // "bad" is not there: "bad.mja" is opened and refused.
    EXPECT_NE(r.log.find("main.iet(3): [video file=\"bad\"] 指定されたファイルは非対応形式です。"),
              std::string::npos)
        << r.log;
    EXPECT_TRUE(near(at(shots.path(), 3, 5, 5), kRed));
}

// The first run finds g.saved unset, plays the movie, waits 150 ms and saves there. The second run
// sees g.saved == 1 and loads, going on after [save]. Its movie starts over from red instead of
// resuming at green.
TEST(MovieLayerScenario, ALoadedGameRebuildsTheMovieFromItsFirstFrame) {
    MovieGame game;
    TempDir shots1, shots2;
    game.write("main.iet",
               "[if estimate=\"$g.saved == 1\"][load file=slot.dat][/if]\n"
               "[var name=g.saved data=1]\n"
               "[lyc id=0 file=bg][video id=mv file=mv][lyprop id=mv left=30 top=20][flip]\n"
               "[wait time=150]\n[save file=slot.dat][var name=after data=1]\n[stop]\n");
    auto first = runWith(game, 12, "", "10", shots1.path());
    ASSERT_EQ(first.process.exitCode, 0) << first.process.output;
    // Green at frame 10 shows that the save was taken with the movie past its first frame.
    ASSERT_TRUE(about(at(shots1.path(), 10, 40, 30), kGreen));

    auto second = runWith(game, 11, "", "4,11", shots2.path());
    ASSERT_EQ(second.process.exitCode, 0) << second.process.output;
    EXPECT_EQ(second.var("after"), "1");
    // No "wait time" in the log means the second run went straight from the load to the lines
    // after [save].
    EXPECT_EQ(count(second.log, "wait time"), 0) << "the game did not load";
    EXPECT_TRUE(about(at(shots2.path(), 4, 40, 30), kRed));
    EXPECT_EQ(at(shots2.path(), 4, 29, 30), kBackground);
    EXPECT_TRUE(about(at(shots2.path(), 11, 40, 30), kGreen));
}

}  // namespace
}  // namespace vantrel
