// What an author sees when a game is wrong: messages on standard error
// without any debug setting, a scenario that never waits not freezing the
// program, usage and exit statuses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"
#include "x11_close.h"

namespace vantrel {
namespace {

const char* const kBudgetMessage =
    "1フレームで100000個のブロックを実行しても待ちがありません。"
    "フレームを終え、次のフレームで続きを実行します。";

class AuthorErrors : public ::testing::Test {
  protected:
    test::TempDir game, data;

    test::ProcessResult run(std::vector<std::string> args, bool display = false) {
        std::vector<std::string> argv{test::builtProgram("vantrel"), game.str()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::optional<std::string>> env{{"XDG_DATA_HOME", data.str()}};
        if (!display) {
            env["DISPLAY"] = std::nullopt;
            env["WAYLAND_DISPLAY"] = std::nullopt;
        }
        return test::runProcess(argv, env, 240);
    }
    static size_t count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};

// A jump to itself never waits: every frame ends after the block budget, the
// message names the file and line once, and the frame limit ends the run.
TEST_F(AuthorErrors, ScenarioThatNeverWaitsDoesNotFreeze) {
    game.write("main.iet", "[var name=t.n data=0]\n*spin\n[jump label=spin]\n");
    auto r = run({"-headless", "-frames", "3"});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(count(r.output, std::string("main.iet(3): ") + kBudgetMessage), 1u) << r.output;
}

// A loop over failing tags costs the budget per error, not per block: each
// frame ends after 100 errors (a million failing tags would each try every
// file name and hold the frame for minutes), and the message says so once.
TEST_F(AuthorErrors, LoopOfFailingTagsEndsTheFrameAfterAHundredErrors) {
    game.write("main.iet",
               "*spin\n[lyc id=a file=image/missing]\n[nosuchtag]\n[jump label=spin]\n");
    auto r = run({"-headless", "-frames", "3"});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(count(r.output, "main.iet(2): [lyc file=\"image/missing\"]"), 3u * 50) << r.output;
    EXPECT_EQ(count(r.output, "個のエラーが出ても待ちがありません。"), 1u) << r.output;
    EXPECT_EQ(count(r.output, kBudgetMessage), 0u) << r.output;
}

// The same game in a window under Xvfb answers the close button.
TEST_F(AuthorErrors, WindowOfASpinningGameCloses) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    game.write("main.iet", "[caption data=spinning-game]\n*spin\n[jump label=spin]\n");
    auto closed = std::async(std::launch::async,
                             [] { return test::closeWindowTitled("spinning-game", 60000); });
    auto r = run({}, true);
    EXPECT_TRUE(closed.get()) << r.output;
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(count(r.output, kBudgetMessage), 1u) << r.output;
}

// Settings the reader would pass over: each named with its line on standard
// error (DEBUG_MODE is 0), and the game still starts.
TEST_F(AuthorErrors, SettingsMistakesAreNamed) {
    game.write("main.iet", "[stop]\n");
    struct Case {
        const char* ini;
        const char* message;
    };
    const Case cases[] = {
        {"[WINDOWS]\nWIDTH=640\nHEIGHT=tall\n",
         "system.ini(3): HEIGHT の値「tall」は数値ではありません。数値として 0 と読みます。"},
        {"; game\n[WINDOWS]\nCHARSET=EUC-JP\n",
         "system.ini(3): CHARSET の値「EUC-JP」は使えません。Shift_JIS か UTF-8 "
         "を指定してください。"
         "Shift_JIS として読みます。"},
        {"[WINDOWS]\nWIDHT=640\n", "system.ini(2): [WINDOWS] の未知のキー WIDHT は読まれません。"},
        {"[WINDOWS]\n\nwidth=640\n",
         "system.ini(3): キー width は WIDTH と大文字・小文字が違うため読まれません。"},
        {"\n[Windows]\nWIDTH=640\n",
         "system.ini(2): セクション名 [Windows] は [WINDOWS] "
         "と大文字・小文字が違うため読まれません。"},
    };
    for (const Case& c : cases) {
        game.write("system.ini", c.ini);
        auto r = run({"-headless", "-frames", "2"});
        EXPECT_EQ(r.exitCode, 0) << c.ini << r.output;
        EXPECT_EQ(count(r.output, c.message), 1u) << c.ini << r.output;
    }
    // A clean file says nothing.
    game.write("system.ini", "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=480\r\nCHARSET=utf-8\r\n");
    auto r = run({"-headless", "-frames", "2"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
}

// Headless runs have a 1920x1080 desktop: a zero size fills it.
TEST_F(AuthorErrors, HeadlessZeroSizeFillsTheVirtualDesktop) {
    game.write("main.iet", "[stop]\n");
    game.write("system.ini", "[WINDOWS]\nWIDTH=0\nHEIGHT=0\nDEBUG_MODE=1\nDEBUG_LEVEL=3\n");
    auto r = run({"-headless", "-frames", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("クライアント領域 1920x1080、デスクトップ 1920x1080"),
              std::string::npos)
        << r.output;
}

TEST_F(AuthorErrors, UsageVersionAndStartupStatus) {
    auto help = test::runProcess({test::builtProgram("vantrel"), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"Usage: vantrel", "-fsr", "-archivekey", "-headless", "-frames",
                               "-log", "-input", "-dumpvars", "-shot ", "-shotdir", "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    auto version = test::runProcess({test::builtProgram("vantrel"), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("vantrel ", 0), 0u) << version.output;

    // No boot scenario: the start-up error, status 1.
    auto r = run({"-headless", "-frames", "2"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("起動スクリプトが見つかりません"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace vantrel
