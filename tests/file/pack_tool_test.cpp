/*
 * Tests the vantrel-pack program end to end. Each test runs the program through a shell with
 * popen, collects its combined output and exit status, and then checks the result in two ways: the
 * files on disk, and the same files read back through CPackFile and CVantrelPackFile. Before each
 * test, PackToolTest writes a small game folder into the fixture's temporary working folder. A
 * test points CPackFile's root path, and its key where one is needed, at the new archive, and then
 * expectGameReadable opens those four files by name. The base fixture puts this process-wide state
 * back after every test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "file/disk_path.h"
#include "file/pack_index.h"
#include "pack_fixture.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Result of one tool run. exitCode stays -1 when popen fails or the program does not exit
// normally, for example when a signal kills it.
struct CRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Runs vantrel-pack with `arguments` (already quoted) in the current folder.
CRun runPack(const std::string& arguments) {
    // The program path is single-quoted so that a build folder containing spaces still works. The
    // trailing 2>&1 merges error text into the captured output, so a test can search both streams
    // at once.
    const std::string command =
        std::string("'") + VANTREL_BIN_DIR + "/vantrel-pack' " + arguments + " 2>&1";
    CRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code. WEXITSTATUS extracts the code only when
    // WIFEXITED reports a normal exit.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class PackToolTest : public PackTest {
  protected:
    void SetUp() override {
        PackTest::SetUp();
        // Four inputs: a script at the top level, files one and two folders deep, and a zero-byte
        // file.
        m_dir.write("game/main.iet", "[lyc id=bg file=bg01]\n");
        m_dir.write("game/bg/sky.png", std::string(3000, 's'));
        m_dir.write("game/se/voice/v01.ogg", std::string(1500, 'v'));
        m_dir.write("game/empty.txt", "");
    }
    void expectGameReadable() {
        EXPECT_EQ(openAndRead("main.iet"), "[lyc id=bg file=bg01]\n");
        // The names use a backslash, a forward slash and no separator at all, so each form of
        // lookup is tried against the same archive.
        EXPECT_EQ(openAndRead("bg\\sky.png"), std::string(3000, 's'));
        EXPECT_EQ(openAndRead("se/voice/v01.ogg"), std::string(1500, 'v'));
        EXPECT_EQ(openAndRead("empty.txt"), "");
    }
};

TEST_F(PackToolTest, CreateListExtractEveryVersion) {
    // Covers versions 0 to 3 in one loop. Clearing the cache at the start of each pass stops an
    // archive opened in the previous pass from being served again.
    for (int version = 0; version <= 3; ++version) {
        SCOPED_TRACE("pf" + std::to_string(version));
        CPackFile::clearCache();
        const std::string archive = "v" + std::to_string(version) + ".pfs";
        const CRun create =
            runPack("create -version " + std::to_string(version) + " game " + archive);
        ASSERT_EQ(create.exitCode, 0) << create.output;
        // The first three bytes are expected to be the version tag, for example "pf2" for version
        // 2.
        EXPECT_EQ(m_dir.read(archive).substr(0, 3), "pf" + std::to_string(version));

        const CRun list = runPack("list " + archive);
        ASSERT_EQ(list.exitCode, 0) << list.output;
        // A listing line shows the size followed by the stored name, which uses backslash
        // separators.
        EXPECT_NE(list.output.find("3000  bg\\sky.png"), std::string::npos) << list.output;
        EXPECT_NE(list.output.find("se\\voice\\v01.ogg"), std::string::npos) << list.output;

        const std::string out = "out" + std::to_string(version);
        const CRun extract = runPack("extract " + archive + " " + out);
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
        for (const char* name : {"main.iet", "bg/sky.png", "se/voice/v01.ogg", "empty.txt"}) {
            EXPECT_EQ(m_dir.read(out + "/" + name), m_dir.read(std::string("game/") + name))
                << name;
        }

        // Reading the archive just created as the root checks that the reading side agrees with
        // what the writer produced.
        CPackFile::setRootPath(archive);
        expectGameReadable();
    }
}

TEST_F(PackToolTest, SplitArchiveReadsAsOne) {
    // A 1K limit spreads about 4.5 KB of data over numbered pieces. Both list and the reader are
    // given only the base name.
    const CRun create = runPack("create -version 1 -split 1K game root.pfs");
    ASSERT_EQ(create.exitCode, 0) << create.output;
    EXPECT_TRUE(fs::exists("root.pfs.000"));
    EXPECT_TRUE(fs::exists("root.pfs.001"));
    const CRun list = runPack("list root.pfs");
    // The listing names, in parentheses, the piece that holds each entry.
    EXPECT_NE(list.output.find("(root.pfs.00"), std::string::npos) << list.output;
    CPackFile::setRootPath("root.pfs");
    expectGameReadable();
}

TEST_F(PackToolTest, Pf3WithOwnKey) {
    const std::string key = "0123456789abcdef0123456789abcdef01234567";
    ASSERT_EQ(runPack("create -version 3 -archivekey " + key + " game keyed.pfs").exitCode, 0);
    const CRun withoutKey = runPack("list keyed.pfs");
    // Without the key, an archive written with its own key is reported as not an archive, and the
    // tool exits with 1.
    EXPECT_EQ(withoutKey.exitCode, 1);
    EXPECT_NE(withoutKey.output.find("not a pf0-pf3 archive"), std::string::npos)
        << withoutKey.output;
    EXPECT_EQ(runPack("list -archivekey " + key + " keyed.pfs").exitCode, 0);

    CPackFile::ArchiveKey parsed;
    // parseArchiveKey, like the other calls asserted false here, returns false on success.
    ASSERT_FALSE(CPackFile::parseArchiveKey(key, parsed));
    CPackFile::setArchiveKey(parsed);
    CPackFile::setRootPath("keyed.pfs");
    expectGameReadable();
}

TEST_F(PackToolTest, AttachToAnExecutable) {
    const std::string tool = std::string(VANTREL_BIN_DIR) + "/vantrel-pack";
    // attach combines the tool's own executable with the game folder. The result must still run
    // (--help) and must also open as a root archive.
    const CRun attach = runPack("attach -version 2 '" + tool + "' game packed-tool");
    ASSERT_EQ(attach.exitCode, 0) << attach.output;
    // Still a working program...
    EXPECT_EQ(std::system("./packed-tool --help >/dev/null"), 0);
    // ...and a root archive.
    CPackFile::setRootPath("packed-tool");
    expectGameReadable();

    m_dir.write("notes.txt", "plain text");
    const CRun refused = runPack("attach notes.txt game out");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("not a Windows (MZ) or Linux (ELF) executable"),
              std::string::npos);
}

TEST_F(PackToolTest, ShiftJisNames) {
    m_dir.write("jp/画像/背景.png", "bg");
    // -sjisnames stores names in Shift JIS. The lookup therefore uses the converted name, and
    // extraction gives back the UTF-8 folder names.
    ASSERT_EQ(runPack("create -sjisnames jp jp.pfs").exitCode, 0);
    std::string sjis;
    ASSERT_FALSE(utf8ToShiftJis("画像\\背景.png", sjis));
    CPackFile::setRootPath("jp.pfs");
    EXPECT_EQ(openAndRead(sjis), "bg");
    ASSERT_EQ(runPack("extract jp.pfs back").exitCode, 0);
    EXPECT_EQ(m_dir.read("back/画像/背景.png"), "bg");
}

TEST_F(PackToolTest, ErrorsAreClearAndFail) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    m_dir.write("damaged.pfs", "pf2\xff\xff\xff\x7f");
    // Exit code 2 means a usage error, which must also print "usage:". Exit code 1 means a failure
    // while doing the work.
    const Case cases[] = {
        {"", 2, "no command given"},
        {"pack game x.pfs", 2, "unknown command pack"},
        {"create game", 2, "create needs FOLDER and ARCHIVE"},
        {"create -version 4 game x.pfs", 2, "-version must be 0, 1, 2 or 3"},
        {"create -split 0 game x.pfs", 2, "-split needs a size"},
        {"create -archivekey 12 game x.pfs", 2, "exactly 40 hexadecimal digits"},
        {"list -split 1K x.pfs", 2, "unknown option -split"},
        {"create nothere x.pfs", 1, "not a folder: nothere"},
        {"list nothere.pfs", 1, "cannot open nothere.pfs"},
        {"list damaged.pfs", 1, "damaged.pfs is not a pf0-pf3 archive"},
        {"extract damaged.pfs out", 1, "not a pf0-pf3 archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CRun run = runPack(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        if (c.exitCode == 2) {
            EXPECT_NE(run.output.find("usage:"), std::string::npos);
        }
    }
    // None of the refused create commands may leave an x.pfs behind.
    EXPECT_FALSE(fs::exists("x.pfs"));
}

TEST_F(PackToolTest, ExtractKeepsNamesInsideTheFolder) {
    CPackWriter::COptions options;
    CPackWriter::CResult result;
    std::string error;
    // Written with the library writer so that an entry name can contain ".." directly.
    ASSERT_FALSE(CPackWriter::writeArchive(
        "evil.pfs", {{"..\\escaped.txt", "", "x"}, {"ok\\fine.txt", "", "y"}}, options, result,
        error));
    fs::create_directory("inner");
    // Extracting from inside "inner" means an escaped entry would land in inner itself or in the
    // temporary folder. Both places are checked below.
    fs::current_path("inner");
    const CRun run = runPack("extract ../evil.pfs out");
    fs::current_path("..");
    // One skipped entry makes the whole extract exit with 1, yet the acceptable entry is still
    // written.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("skipped ..\\escaped.txt"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists("inner/escaped.txt"));
    EXPECT_FALSE(fs::exists("escaped.txt"));
    EXPECT_EQ(m_dir.read("inner/out/ok/fine.txt"), "y");
}

}  // namespace
}  // namespace vantrel::test
