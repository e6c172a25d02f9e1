#include "app/run_options.h"

#include <gtest/gtest.h>

#include "app/command_line.h"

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
    EXPECT_EQ(shotFileName(7), "frame-000007.png");
    EXPECT_EQ(shotFileName(1234567), "frame-1234567.png");

    for (const char* bad :
         {"-shot", "-shot 0", "-shot 3,,4", "-shot 2,x", "-shot -5", "-shot 4,"}) {
        RunOptions b = readRunOptions(parseCommandLine(bad));
        EXPECT_EQ(b.problems.size(), 1u) << bad;
    }
    EXPECT_EQ(readRunOptions(parseCommandLine("-shot 2,x,9")).shotFrames,
              (std::vector<uint64_t>{2, 9}));
    EXPECT_EQ(readRunOptions(parseCommandLine("-shot 1 -shotdir")).problems.size(), 1u);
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
    for (const auto& c : cases)
        EXPECT_EQ(screenSaverStart(parseCommandLine(c.line)), c.start) << c.line;
}

}  // namespace
}  // namespace vantrel
