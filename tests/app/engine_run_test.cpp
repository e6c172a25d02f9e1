// Runs the built engine program on temporary game folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "file/pack_file.h"
#include "file/pack_writer.h"
#include "platform/window_geometry.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Runs the built engine program on temporary game folders and checks what it logs and leaves
// behind. Each test writes a system.ini (with debug mode on at level 3 through writeIni), runs the
// program with its output sent to a log file in the data folder, then reads back the line the main
// window writes as it closes. LoggedWindow holds the numbers parsed from that line, and
// closingWindow finds and parses it, so tests compare client size, desktop and frame against the
// configured size or against fitToDesktop.
struct LoggedWindow {
    bool found = false;
    int width = 0, height = 0, desktopWidth = 0, desktopHeight = 0, frameWidth = 0, frameHeight = 0;
};

// The level-3 line the main window writes when it closes.
LoggedWindow closingWindow(const std::string& log) {
    LoggedWindow w;
    const std::string head = "メインウィンドウを閉じます: クライアント領域 ";
    // Only the first closing line is read; a log without it leaves found false and every size 0.
    size_t at = log.find(head);
    if (at == std::string::npos) return w;
    // found is true only when all six numbers parse, so a line cut short still counts as not
    // found.
    w.found = std::sscanf(log.c_str() + at + head.size(), "%dx%d、デスクトップ %dx%d、枠 %dx%d",
                          &w.width, &w.height, &w.desktopWidth, &w.desktopHeight, &w.frameWidth,
                          &w.frameHeight) == 6;
    return w;
}

class EngineRun : public ::testing::Test {
  protected:
    // A boot scenario that waits for ever: the runs end by their frame limit.
    void SetUp() override { game.write("main.iet", "[stop]\n"); }

    test::TempDir game, data;
    std::string logPath() const { return (data.path() / "run.log").string(); }

    // Every test's settings follow these two debug keys, which make the closing-window line appear
    // in the log.
    void writeIni(const std::string& settings) {
        game.write("system.ini", "[WINDOWS]\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\n" + settings);
    }
    // XDG_DATA_HOME points at the data folder, so the log, save folders and other user data stay
    // inside the test's temporary folder.
    test::ProcessResult run(std::vector<std::string> args, bool display) {
        std::vector<std::string> argv{test::builtProgram("vantrel"), game.str()};
        argv.insert(argv.end(), args.begin(), args.end());
        // The log option is appended after the test's own arguments, so every run writes to the
        // same file that log() reads.
        argv.push_back("-log");
        argv.push_back(logPath());
        std::map<std::string, std::optional<std::string>> env{{"XDG_DATA_HOME", data.str()}};
        // Unsetting both display variables makes a run with display false behave as on a machine
        // with no graphical session.
        if (!display) {
            env["DISPLAY"] = std::nullopt;
            env["WAYLAND_DISPLAY"] = std::nullopt;
        }
        return test::runProcess(argv, env, 120);
    }
    std::string log() const { return test::readFile(logPath()); }
};

TEST_F(EngineRun, OpensTheConfiguredClientSizeAndEndsAfterTheFrameLimit) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    writeIni("WIDTH=640\r\nHEIGHT=480\r\n");
    auto r = run({"-frames", "30"}, true);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    LoggedWindow w = closingWindow(log());
    ASSERT_TRUE(w.found) << log();
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
}

TEST_F(EngineRun, GameLargerThanTheDesktopGetsTheFittedSize) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    writeIni("WIDTH=1280\r\nHEIGHT=720\r\n");
    auto r = run({"-frames", "10"}, true);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    LoggedWindow w = closingWindow(log());
    ASSERT_TRUE(w.found) << log();
    // The fitted-size check means nothing unless the game plus the window frame exceeds the
    // desktop in some direction, so a large display fails here instead of passing trivially.
    ASSERT_TRUE(w.desktopWidth < 1280 + w.frameWidth || w.desktopHeight < 720 + w.frameHeight)
        << "the display is large enough for 1280x720; the test screen is 1024x768";
    FittedPlacement p =
        fitToDesktop(1280, 720, w.desktopWidth, w.desktopHeight, w.frameWidth, w.frameHeight);
    EXPECT_EQ(w.width, p.width);
    EXPECT_EQ(w.height, p.height);
    // On the 1024x768 test screen with no frame the width limits: 1280x720 scaled by 1024/1280 =
    // 0.8 gives 1024x576.
    if (w.desktopWidth == 1024 && w.desktopHeight == 768 && w.frameWidth == 0 &&
        w.frameHeight == 0) {
        EXPECT_EQ(w.width, 1024);
        EXPECT_EQ(w.height, 576);
    }
}

TEST_F(EngineRun, HeadlessRunNeedsNoDisplay) {
    // The backslash in SAVEPATH becomes a folder separator: the check below expects maker/game
    // under the data folder.
    writeIni("WIDTH=640\r\nHEIGHT=480\r\nSAVEPATH=maker\\game\r\nSAVEPATH_CSIDL=26\r\n");
    auto r = run({"-headless", "-frames", "5"}, false);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    LoggedWindow w = closingWindow(log());
    ASSERT_TRUE(w.found) << log();
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
    // The save folder was made in the application-data folder.
    EXPECT_TRUE(fs::is_directory(data.path() / "maker/game"));
}

TEST_F(EngineRun, WithoutDisplayTheStartupErrorGoesToStandardError) {
    writeIni("");
    // Without -headless and without a display the window cannot be made, yet the exit status is
    // still 0 and only the message reports it.
    auto r = run({"-frames", "5"}, false);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(
        r.output.find(
            "起動エラー: ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、"
            "エンジンを起動できません。"),
        std::string::npos)
        << r.output;
}

TEST_F(EngineRun, ScreenSaverSwitches) {
    writeIni("SCREEN_SAVER=1\r\nSCREEN_SAVER_TITLE=設定項目はありません\r\n");
    struct Case {
        std::vector<std::string> args;
        bool settingsMessage;
        bool window;
    } cases[] = {
        {{"-headless", "-p"}, false, false},
        {{"-headless", "/P", "1234"}, false, false},
        {{"-headless"}, true, false},
        {{"-headless", "/c:1234"}, true, false},
        {{"-headless", "-frames", "2", "/s"}, false, true},
    };
    for (const auto& c : cases) {
        // Removing the log first keeps a previous case's closing line from counting as this case's
        // window.
        fs::remove(logPath());
        auto r = run(c.args, false);
        ASSERT_FALSE(r.timedOut) << c.args.back();
        EXPECT_EQ(r.exitCode, 0) << c.args.back();
        EXPECT_EQ(r.output.find("設定項目はありません") != std::string::npos, c.settingsMessage)
            << c.args.back() << "\n"
            << r.output;
        EXPECT_EQ(closingWindow(log()).found, c.window) << c.args.back();
    }
}

// system.ini is read through the pack-file layer, so it can come from the root archive.
TEST_F(EngineRun, SystemIniFromTheRootArchive) {
    const std::string ini =
        "[WINDOWS]\r\nWIDTH=640\r\nHEIGHT=360\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\n";
    std::string error;
    CPackWriter::CResult written;

    // A Windows game folder: GAME.exe beside GAME.pfs.
    CPackWriter::COptions options;
    // writeArchive and parseArchiveKey report success as false, hence ASSERT_FALSE.
    ASSERT_FALSE(CPackWriter::writeArchive((game.path() / "GAME.pfs").string(),
                                           {{"system.ini", "", ini}}, options, written, error))
        << error;
    // The executable stub beside GAME.pfs is what makes that archive the root archive, as the log
    // line below confirms.
    game.write("GAME.exe", "MZ");
    auto r = run({"-headless", "-frames", "2"}, false);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(log().find("ルートアーカイブ: " + game.str() + "/GAME.pfs"), std::string::npos)
        << log();
    LoggedWindow w = closingWindow(log());
    ASSERT_TRUE(w.found) << log();
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 360);
}

TEST_F(EngineRun, ArchiveKeyOptionReadsOwnKeyArchives) {
    const std::string ini =
        "[WINDOWS]\r\nWIDTH=320\r\nHEIGHT=200\r\nDEBUG_MODE=1\r\nDEBUG_LEVEL=3\r\n";
    const std::string hex = "00112233445566778899aabbccddeeff01234567";
    CPackWriter::COptions options;
    options.version = 3;
    ASSERT_FALSE(CPackFile::parseArchiveKey(hex, options.key));
    std::string error;
    CPackWriter::CResult written;
    ASSERT_FALSE(CPackWriter::writeArchive((game.path() / "root.pfs").string(),
                                           {{"system.ini", "", ini}}, options, written, error))
        << error;

    // The key given on the command line must match the one the archive was written with for
    // system.ini to be found.
    auto r = run({"-headless", "-frames", "2", "-archivekey", hex}, false);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    LoggedWindow w = closingWindow(log());
    ASSERT_TRUE(w.found) << log();
    EXPECT_EQ(w.width, 320);
    EXPECT_EQ(w.height, 200);

    // With the built-in key the index does not read: no system.ini, no log, defaults.
    fs::remove(logPath());
    // With the built-in key the debug settings inside the archive are never read, so no closing
    // line is logged.
    r = run({"-headless", "-frames", "2"}, false);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(closingWindow(log()).found);
}

TEST_F(EngineRun, BadOptionValuesAreReportedAndIgnored) {
    writeIni("");
    auto r = run({"-headless", "-archivekey", "12345", "-frames", "3"}, false);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("-archivekey の値が正しくありません"), std::string::npos) << r.output;
    // The rejected key must not be echoed back on standard error.
    EXPECT_EQ(r.output.find("12345"), std::string::npos) << "the key digits must not be shown";
    // The run still reaches its frame limit and logs the closing window after the bad value is
    // ignored.
    EXPECT_TRUE(closingWindow(log()).found);
}

}  // namespace
}  // namespace vantrel
