// The -input option of the engine program: a played-back close ends the run.
#include <gtest/gtest.h>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// Starts the built engine on the game folder in headless mode, with the extra arguments appended
// after the fixed ones. XDG_DATA_HOME points at the data folder, and DISPLAY and WAYLAND_DISPLAY
// are given no value.
test::ProcessResult runHeadless(const test::TempDir& game, const test::TempDir& data,
                                std::vector<std::string> args) {
    std::vector<std::string> argv{test::builtProgram("vantrel"), game.str(), "-headless"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::runProcess(argv,
                            {{"XDG_DATA_HOME", data.str()},
                             {"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt}},
                            60);
}

TEST(InputOption, QuitInTheScriptClosesTheWindowAndBadLinesAreReported) {
    test::TempDir game, data;
    game.write("system.ini", "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=1\r\n");
    game.write("main.iet", "[stop]\n");
    auto script = data.write("input.txt", "# closes at frame 3\n2 move 5 5\n2 hop\n3 quit\n");
    // No frame limit: only the scripted close ends the run.
    auto r = runHeadless(game, data, {"-input", script.string()});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("起動エラー"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("input.txt(3): 入力スクリプトの行を読めません: 2 hop"),
              std::string::npos)
        << r.output;

    // A script that cannot be opened is reported, but the run still exits 0. -frames 2 ends it,
    // because no scripted close will come.
    r = runHeadless(game, data, {"-input", (data.path() / "missing.txt").string(), "-frames", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("入力スクリプトを開けません"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace vantrel
