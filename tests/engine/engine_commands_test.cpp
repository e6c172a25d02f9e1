// Scenario runs: waits on the frame clock, auto mode and skipping, reset,
// native modules and file commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "file/pack_writer.h"
#include "scenario_game.h"

namespace vantrel {
namespace {

using test::ScenarioGame;
namespace fs = std::filesystem;

// Headless frames come every 1024000/60 units of 1/1024 ms: frame 30 reads
// start + 499 ms and frame 31 start + 516 ms, so a wait of 500 ms set in frame
// 0 ends in frame 31, the 32nd.
TEST(EngineCommands, WaitTimeRunsOnTheFrameClock) {
    ScenarioGame game;
    game.write("main.iet", "[wait time=500]\n[set name=after value=yes]\n[stop]\n");
    // 31 frames end with frame 30, still short of 500 ms; 32 frames include frame 31, which passes
    // it.
    auto r = game.run(31);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_FALSE(r.has("after"));
    r = game.run(32);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("after"), "yes");
}

TEST(EngineCommands, ExecSwitchesAutoModeAndCommandSkip) {
    // Each case gives the s.status values expected after three frames.
    struct Case {
        const char* scenario;
        const char* automode;
        const char* commandskip;
    } cases[] = {
        {"[automode stopbystop=0]\n[exec command=automode]\n[stop]\n", "1", "0"},
        // `stop` ends auto mode unless told otherwise.
        {"[exec command=automode]\n[stop]\n", "0", "0"},
        // Reaching an unread block switches command skip off again...
        {"[exec command=skip]\n[set name=x value=1]\n[stop]\n", "0", "0"},
        // ...unless unread text may be skipped.
        {"[skip unread=1]\n[exec command=skip]\n[set name=x value=1]\n[stop]\n", "0", "1"},
        {"[skip unread=1]\n[exec command=skip]\n[exec command=skip]\n[stop]\n", "0", "0"},
    };
    // Every case runs in a fresh game folder; control skip stays "0" in all of them.
    for (const Case& c : cases) {
        ScenarioGame game;
        game.write("main.iet", c.scenario);
        auto r = game.run(3);
        ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
        EXPECT_EQ(r.var("s.status.automode"), c.automode) << c.scenario;
        EXPECT_EQ(r.var("s.status.commandskip"), c.commandskip) << c.scenario;
        EXPECT_EQ(r.var("s.status.controlskip"), "0") << c.scenario;
    }
}

// With unread text skippable, both the click wait and the input=2 wait of 3000 ms are passed
// within three frames.
TEST(EngineCommands, SkippingPassesClickWaitsAndInputTwoWaits) {
    ScenarioGame game;
    game.write("main.iet",
               "[skip unread=1]\n[exec command=skip]\n[@]\n[wait input=2 time=3000]\n"
               "[set name=after value=yes]\n[stop]\n");
    auto r = game.run(3);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("after"), "yes");

    // Without skipping the click wait holds.
    game.write("main.iet", "[@]\n[set name=after value=yes]\n[stop]\n");
    // 30 frames with no click leave the click wait holding.
    r = game.run(30);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_FALSE(r.has("after"));
}

TEST(EngineCommands, AutoModeEndsAClickWaitAfterTheAutoModeWait) {
    ScenarioGame game;
    game.write("main.iet", "[exec command=automode]\n[@]\n[set name=after value=yes]\n[stop]\n");
    // The text is complete in frame 1; s.automodewait is 1000 ms.
    auto r = game.run(50);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_FALSE(r.has("after"));
    r = game.run(70);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("after"), "yes");
}

// The subroutine is left through its "leave" label, from any call depth.
TEST(EngineCommands, ExecRightClickEntersAndLeavesTheSubroutine) {
    // main.iet enters this file through rclick; it calls *deeper, and there a second rclick leaves
    // through *leave, which sets `left` and returns.
    ScenarioGame game;
    game.write("rclick.iet",
               "[set name=inside value=yes]\n"
               "[call label=deeper]\n"
               "*deeper\n"
               "[exec command=rclick]\n"
               "[stop]\n"
               "*leave\n"
               "[set name=left value=yes]\n"
               "[return]\n");
    // `after` copies `left`, so "yes" shows that the return came back to main.iet.
    game.write("main.iet", "[exec command=rclick]\n[set name=after value=$left]\n[stop]\n");
    auto r = game.run(6);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("inside"), "yes");
    EXPECT_EQ(r.var("after"), "yes");
}

TEST(EngineCommands, ResetRestartsTheBootScenarioWithVariablesCleared) {
    ScenarioGame game;
    // The native counter gives 1 on the first pass, which sets `first`, turns auto mode on and
    // resets; after the reset it gives 2, so the module keeps its count while the variables are
    // cleared and `first` is gone.
    game.write("main.iet",
               "[callnative module=native.so method=count result=n]\n"
               "[if estimate=$n==1]\n"
               "[set name=first value=yes]\n"
               "[exec command=automode]\n"
               "[reset]\n"
               "[set name=never value=yes]\n"
               "[/if]\n"
               "[set name=after value=$n]\n"
               "[exit]\n");
    // The restarted game waits for its crossfade of 1000 ms (about 60 frames).
    auto early = game.run(30);
    ASSERT_EQ(early.process.exitCode, 0) << early.process.output;
    EXPECT_FALSE(early.has("after"));
    // 70 frames get past the crossfade, and the restarted run ends at exit with auto mode off and
    // s.automodewait back at 1000.
    auto r = game.run(70);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("n"), "2");
    EXPECT_EQ(r.var("after"), "2");
    EXPECT_FALSE(r.has("first"));
    EXPECT_FALSE(r.has("never"));
    EXPECT_EQ(r.var("s.status.automode"), "0");
    EXPECT_EQ(r.var("s.automodewait"), "1000");
}

TEST(EngineCommands, CallNativeModules) {
    ScenarioGame game;
    game.write("main.iet",
               "[callnative module=native.so method=echo param=hello result=echo]\n"
               "[callnative module=native.so method=inc param=$41 result=inc]\n"
               "[callnative module=missing.so method=echo param=x result=missing]\n"
               "[callnative module=native.so method=nosuch param=x result=nosuch]\n"
               "[callnative module=nodelete.so method=echo param=x result=nodelete]\n"
               "[callnative module=native.so method=nothing param=x result=null]\n"
               "[callnative module=native.dll method=echo param=dll result=dll]\n"
               "[exit]\n");
    // inc answers 42, one more than 41, and the .dll name is answered like the .so one.
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.var("echo"), "hello");
    EXPECT_EQ(r.var("inc"), "42");
    // Failures give "" (a module without Delete cannot take its text back).
    for (const char* name : {"missing", "nosuch", "nodelete", "null"})
        EXPECT_EQ(r.var(name), "") << name;
    EXPECT_EQ(r.var("dll"), "dll");
    EXPECT_NE(r.log.find("main.iet(3): [callnative method=\"echo\" module=\"missing.so\" "
                         "param=\"x\" result=\"missing\"] "),
              std::string::npos)
        << r.log;
}

TEST(EngineCommands, FileCopiesOutOfAnArchiveAndDeletes) {
    ScenarioGame game;
    // Larger than one copy piece of 1 MiB.
    std::string big(1536 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
    CPackWriter::COptions options;
    CPackWriter::CResult written;
    std::string error;
    // writeArchive returns false when it succeeds; the entry is stored under a backslash name and
    // the scenario asks for data/big.bin.
    ASSERT_FALSE(CPackWriter::writeArchive((game.path() / "root.pfs").string(),
                                           {{"data\\big.bin", "", big}}, options, written, error))
        << error;
    game.write("old/gone.txt", "x");
    // The first copy creates out/sub on the way; the second source does not exist, and the last
    // copy reads the archive again after the cache is cleared.
    game.write("main.iet",
               "[file command=copy src=data/big.bin dst=out/sub/copy.bin]\n"
               "[file command=copy src=nothere.bin dst=out/x.bin]\n"
               "[file command=delete target=old/gone.txt]\n"
               "[file command=clear_cache]\n"
               "[file command=copy src=data/big.bin dst=out/again.bin]\n"
               "[exit]\n");
    auto r = game.run(5);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(test::readFile(game.path() / "out/sub/copy.bin"), big);
    EXPECT_EQ(test::readFile(game.path() / "out/again.bin"), big);
    EXPECT_NE(r.log.find("main.iet(2): ファイルが見つかりません。\n"), std::string::npos) << r.log;
    EXPECT_FALSE(fs::exists(game.path() / "out/x.bin"));
    EXPECT_FALSE(fs::exists(game.path() / "old/gone.txt"));
}

}  // namespace
}  // namespace vantrel
