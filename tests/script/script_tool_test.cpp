/*
 * Runs the built vantrel-script tool through the shell inside a temporary folder. It reads
 * standard output through a pipe and standard error from a file. The tests check the tab-separated
 * block and label listing, which tag.ini is used, the -charset option, and the exit codes for a
 * missing file (1) and bad usage (2).
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "script/vantrel_parser.h"
#include "support/temp_dir.h"

namespace vantrel::test {
namespace {

struct CRun {
    // Stays -1 when popen fails or the child does not exit normally.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs vantrel-script with `arguments` (already quoted) in `folder`.
CRun runTool(const TempDir& dir, const std::string& folder, const std::string& arguments) {
    // popen captures only standard output, so standard error goes to a file and is read after the
    // child ends.
    const std::string errPath = (dir.path() / "stderr.txt").string();
    const std::string command = "cd '" + (dir.path() / folder).string() + "' && '" +
                                VANTREL_BIN_DIR + "/vantrel-script' " + arguments + " 2>'" +
                                errPath + "'";
    CRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(errPath);
    return run;
}

class ScriptToolTest : public ::testing::Test {
  protected:
    TempDir m_dir;
};

TEST_F(ScriptToolTest, PrintsBlocksThenLabelsWithTagIniBesideTheFile) {
    m_dir.write("game/tag.ini", "[bg]\n0=file\n1=time\n");
    m_dir.write("game/main.iet",
                "*start\n[lyc id=bg file=\"a,b\"]\nbg sky.png,500\n"
                "\x81\x75\x83\x5C\x81\x76@\n*end\nzz 1\n");
    m_dir.write("elsewhere/tag.ini", "[bg]\n0=other\n");
    const CRun run = runTool(m_dir, "elsewhere", "blocks ../game/main");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "2\tlyc,file,a\\,b,id,bg\n"
              "3\tbg,file,sky.png,time,500\n"
              "4\tprint,data,「ソ」\n"
              "4\t@\n"
              "*start\t0\n"
              "*end\t4\n");
    EXPECT_EQ(run.err,
              "../game/main.iet(6): " + std::string(CVantrelParser::kLineTagSettingWarning) + "\n");
}

// With no tag.ini beside the file, the one in the working folder applies. Without -charset the
// file is read as Shift_JIS, and the tool writes its output as UTF-8.
TEST_F(ScriptToolTest, UsesTagIniOfTheCurrentFolderAndTheCharsetOption) {
    m_dir.write("here/tag.ini", "[bg]\n0=file\n");
    m_dir.write("scenes/u.iet", "bg ソ\n\xC3[x]\n");
    const CRun sjis = runTool(m_dir, "here", "blocks ../scenes/u.iet");
    EXPECT_EQ(sjis.exitCode, 0) << sjis.err;
    // Read as Shift_JIS, the UTF-8 bytes of ソ are a kanji and a half-width kana,
    // and 0xC3 is a half-width kana of its own before the [x] tag.
    EXPECT_EQ(sjis.out, "1\tbg,file,繧ｽ\n2\tprint,data,ﾃ\n2\tx\n");

    const CRun utf8 = runTool(m_dir, "here", "blocks ../scenes/u.iet -charset utf-8");
    EXPECT_EQ(utf8.exitCode, 0) << utf8.err;
    // Output is UTF-8: a byte that is no valid UTF-8 shows as "?".
    EXPECT_EQ(utf8.out, "1\tbg,file,ソ\n2\tprint,data,?[x]\n");
    EXPECT_EQ(utf8.err, "");
}

TEST_F(ScriptToolTest, ReportsMissingFilesAndBadUsage) {
    m_dir.write("x/keep", "");
    const CRun missing = runTool(m_dir, "x", "blocks nothing");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("nothing"), std::string::npos);

    // Each argument list is malformed in its own way (nothing, an unknown command, a missing or
    // extra file, an unknown option, an option without a value), and every one must exit with 2
    // and print usage.
    for (const char* arguments :
         {"", "list a.iet", "blocks", "blocks a b", "blocks a -x", "blocks a -charset"}) {
        SCOPED_TRACE(arguments);
        const CRun run = runTool(m_dir, "x", arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace vantrel::test
