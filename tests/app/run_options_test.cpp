/*
 * These tests cover readRunOptions on command lines split by parseCommandLine. Each recognised
 * switch fills one RunOptions field. A malformed switch adds exactly one entry to problems and
 * leaves its field at the default, and the rest of the line is still read. shotFileName and
 * screenSaverStart are checked here too, the latter on its own switch set.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

#include "base/command_line.h"

namespace vantrel {
namespace {

TEST(RunOptions, FromCommandLine) {
    RunOptions o =
        readRunOptions(parseCommandLine("game -headless -frames 30 -log 'run log.txt' -fsr"));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.logFile, "run log.txt");
    EXPECT_TRUE(o.forceSoftwareRender);
    EXPECT_FALSE(o.archiveKey);
    EXPECT_TRUE(o.problems.empty());

    RunOptions none = readRunOptions(parseCommandLine("game"));
    EXPECT_FALSE(none.headless);
    EXPECT_EQ(none.frames, 0);

    // -frames needs a positive whole number that fits. A missing value, zero, a negative number,
    // trailing letters and a too-large number are each rejected with one problem.
    for (const char* bad :
         {"-frames", "-frames 0", "-frames -3", "-frames 12x", "-frames 99999999999"}) {
        RunOptions b = readRunOptions(parseCommandLine(bad));
        EXPECT_EQ(b.frames, 0) << bad;
        EXPECT_EQ(b.problems.size(), 1u) << bad;
    }
}

TEST(RunOptions, FrameShots) {
    RunOptions o = readRunOptions(parseCommandLine("game -shot 1,30,600 -shotdir '/tmp/shots x'"));
    EXPECT_EQ(o.shotFrames, (std::vector<uint64_t>{1, 30, 600}));
    EXPECT_EQ(o.shotDir, "/tmp/shots x");
    EXPECT_TRUE(o.problems.empty());
    // Frame numbers are padded to six digits, and longer ones are written whole.
    EXPECT_EQ(shotFileName(7), "frame-000007.png");
    EXPECT_EQ(shotFileName(1234567), "frame-1234567.png");

    // An empty list, a zero, an empty or trailing item, a letter and a negative number are each
    // reported once.
    for (const char* bad :
         {"-shot", "-shot 0", "-shot 3,,4", "-shot 2,x", "-shot -5", "-shot 4,"}) {
        RunOptions b = readRunOptions(parseCommandLine(bad));
        EXPECT_EQ(b.problems.size(), 1u) << bad;
    }
    // The valid frames around a bad item are still kept, so "2,x,9" yields 2 and 9.
    EXPECT_EQ(readRunOptions(parseCommandLine("-shot 2,x,9")).shotFrames,
              (std::vector<uint64_t>{2, 9}));
    // -shotdir without a value is a problem even when -shot itself is fine.
    EXPECT_EQ(readRunOptions(parseCommandLine("-shot 1 -shotdir")).problems.size(), 1u);
}

// -wavout needs a file name and a headless run; otherwise it is reported
// and ignored.
TEST(RunOptions, WaveOut) {
    RunOptions o = readRunOptions(parseCommandLine("game -headless -wavout 'out x.wav'"));
    EXPECT_EQ(o.waveOutFile, "out x.wav");
    EXPECT_TRUE(o.problems.empty());
    for (const char* bad : {"game -headless -wavout", "game -wavout out.wav"}) {
        RunOptions b = readRunOptions(parseCommandLine(bad));
        EXPECT_EQ(b.waveOutFile, "") << bad;
        EXPECT_EQ(b.problems.size(), 1u) << bad;
    }
}

TEST(RunOptions, Warp) {
    struct Case {
        const char* line;
        const char* file;
        const char* label;
        size_t problems;
    };
    // The label follows the first colon, and a leading '*' is stripped. A missing or empty label
    // is allowed, but an empty file name is a problem.
    const Case cases[] = {
        {"game -warp scene.iet:middle", "scene.iet", "middle", 0},
        {"game -warp scene.iet:*middle", "scene.iet", "middle", 0},
        {"game -warp scene.iet", "scene.iet", "", 0},
        {"game -warp scene.iet:", "scene.iet", "", 0},
        {"game -warp :middle", "", "", 1},
        {"game -warp", "", "", 1},
    };
    for (const Case& c : cases) {
        RunOptions o = readRunOptions(parseCommandLine(c.line));
        EXPECT_EQ(o.warpFile, c.file) << c.line;
        EXPECT_EQ(o.warpLabel, c.label) << c.line;
        EXPECT_EQ(o.problems.size(), c.problems) << c.line;
    }
}

TEST(RunOptions, ScreenSaverStart) {
    struct Case {
        const char* line;
        ScreenSaverStart start;
    } cases[] = {
        {"-p", ScreenSaverStart::Preview},    {"/P 1234", ScreenSaverStart::Preview},
        {"", ScreenSaverStart::Settings},     {"/c:1234", ScreenSaverStart::Settings},
        {"/s", ScreenSaverStart::Show},       {"-S", ScreenSaverStart::Show},
        {"/s /p", ScreenSaverStart::Preview},
    };
    // Both '-' and '/' prefixes and either letter case are accepted, and a trailing ":1234" or
    // argument is ignored. No switch means Settings, and /p wins over /s when both appear.
    for (const auto& c : cases)
        EXPECT_EQ(screenSaverStart(parseCommandLine(c.line)), c.start) << c.line;
}

}  // namespace
}  // namespace vantrel
