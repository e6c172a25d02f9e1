// Full-window movies in the built engine, headless: a one-second clip of
// colour bars with a tone, made here with FFmpeg's libraries, plays over the
// whole window on the frame clock, ends, can be skipped by the key roles,
// and a movie that cannot play ends at once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "clip_maker.h"
#include "graphics/surface.h"
#include "scenario_pictures.h"
#include "support/engine_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

::testing::AssertionResult about(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
        if (std::abs(a - e) > 24)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not about " << expected;
    }
    return ::testing::AssertionSuccess();
}

// A 320x240 game with a grey background and a 64x48 clip of 25 frames at
// 25 per second (60 engine frames).
struct ClipGame : LayerGame {
    ClipGame() {
        writeIni("WIDTH=320\r\nHEIGHT=240\r\n");
        writeImage(*this, "bg.png", 320, 240, ISurface::PIXEL_24,
                   [](int, int) { return kBackground; });
        EXPECT_TRUE(makeClip((path() / "clip.mkv").string(), ClipSpec()));
    }
};

uint32_t at(const fs::path& shots, int frame, int x, int y) {
    return colourAt(framePicture(shots, frame), x, y);
}

// The bars stretched over the window: each a quarter of its width.
void expectBars(const fs::path& shots, int frame) {
    SCOPED_TRACE(frame);
    for (int bar = 0; bar < 4; ++bar)
        for (int y : {4, 120, 235})
            EXPECT_TRUE(about(at(shots, frame, 80 * bar + 40, y), barColour(bar * 16 + 8, 64)))
                << "bar " << bar << " y " << y;
    // To the window's edges.
    EXPECT_TRUE(about(at(shots, frame, 0, 0), barColour(0, 64)));
    EXPECT_TRUE(about(at(shots, frame, 319, 239), barColour(63, 64)));
}

TEST(FullWindowMovie, PlaysStretchedOverTheWindowToItsEndAndTheScenarioGoesOn) {
    ClipGame game;
    TempDir shots;
    game.write("main.iet",
               "[video file=clip.mkv]\n[set name=after value=1]\n"
               "[lyc id=0 file=bg][flip]\n[stop]\n");
    auto r = runWith(game, 75, "", "5,30,58,75", shots.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    expectBars(shots.path(), 5);
    expectBars(shots.path(), 58);
    EXPECT_EQ(at(shots.path(), 75, 160, 120), kBackground);
    EXPECT_EQ(r.var("after"), "1");
    // The tag after the movie ran once it had ended, not before.
    EXPECT_EQ(count(r.log, "set name=\"after\""), 1);
}

// The loudness (RMS of 16-bit samples, 0-32767) of a WAVE file's data
// between two times.
double loudness(const fs::path& wave, double from, double to) {
    const std::string bytes = readFile(wave);
    const size_t data = bytes.find("data");
    if (data == std::string::npos) return -1;
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data() + data + 8);
    const size_t count = (bytes.size() - data - 8) / 2;
    const size_t first = size_t(from * 44100 * 2), last = std::min(count, size_t(to * 44100 * 2));
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += double(samples[i]) * samples[i];
    return last > first ? std::sqrt(sum / double(last - first)) : -1;
}

TEST(FullWindowMovie, PicturesAndSoundFollowTheFrameClockTheSameWayEveryRun) {
    ClipGame game;
    TempDir shots1, shots2;
    game.write("main.iet", "[video file=clip.mkv]\n[lyc id=0 file=bg][flip]\n[stop]\n");
    const fs::path wave = game.path() / "out.wav";
    auto r = runWith(game, 70, "", "2,31,59", shots1.path());
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    r = game.run(70, {"-shot", "2,31,59", "-shotdir", shots2.str(), "-wavout", wave.string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    for (int frame : {2, 31, 59})
        EXPECT_EQ(readFile(framePicture(shots1.path(), frame)),
                  readFile(framePicture(shots2.path(), frame)))
            << frame;
    // The tone (amplitude 8000: RMS about 5660) while the movie plays, then silence.
    EXPECT_NEAR(loudness(wave, 0.1, 0.9), 5657, 300);
    EXPECT_LT(loudness(wave, 1.05, 1.15), 1);
}

TEST(FullWindowMovie, ItsSoundFollowsTheMusicVolume) {
    ClipGame game;
    game.write("main.iet",
               "[set name=s.bgmvol value=500]\n[video file=clip.mkv]\n[lyc id=0 "
               "file=bg][flip]\n[stop]\n");
    const fs::path wave = game.path() / "out.wav";
    auto r = game.run(70, {"-wavout", wave.string()});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // 500 is about -6 dB: half the tone's RMS of 5657.
    EXPECT_NEAR(loudness(wave, 0.1, 0.9), 2832, 150);
}

TEST(FullWindowMovie, SkipModesFollowTheKeyRoles) {
    struct Case {
        const char* skip;
        const char* input;
        bool skipped;
    } cases[] = {
        {"", "10 click 100 100\n", true},         {" skip=1", "10 click 100 100\n", true},
        {" skip=3", "10 click 100 100\n", false}, {" skip=2", "10 click 100 100\n", false},
        {" skip=2", "10 rclick 100 100\n", true},
    };
    ClipGame game;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skip) + " " + c.input);
        TempDir shots;
        game.write("main.iet", std::string("[video file=clip.mkv") + c.skip +
                                   "]\n[lyc id=0 file=bg][flip]\n[stop]\n");
        auto r = runWith(game, 20, c.input, "20", shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        if (c.skipped) {
            EXPECT_EQ(at(shots.path(), 20, 160, 120), kBackground);
            EXPECT_EQ(r.var("s.clickskip"), "1");
        } else {
            expectBars(shots.path(), 20);
        }
    }
}

TEST(FullWindowMovie, AMovieThatCannotPlayEndsAtOnce) {
    ClipGame game;
    game.write("broken.mkv", "this is not a movie at all");
    for (const char* file : {"missing.mkv", "broken.mkv"}) {
        SCOPED_TRACE(file);
        TempDir shots;
        game.write("main.iet",
                   std::string("[video file=") + file + "]\n[lyc id=0 file=bg][flip]\n[stop]\n");
        auto r = runWith(game, 5, "", "5", shots.path());
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(at(shots.path(), 5, 160, 120), kBackground);
        EXPECT_NE(r.log.find(std::string("ムービー ") + file + " を再生できません"),
                  std::string::npos)
            << r.log;
    }
}

}  // namespace
}  // namespace vantrel
