/*
 * These tests fix the order in which chooseRootArchive picks the root archive. First comes an
 * archive named after the executable in the executable's folder, then one of that name in the game
 * folder, then root.pfs in the game folder, then a Windows game's archive, and last the executable
 * itself. choose() also checks that the pick is stored as CPackFile's root path. That path is
 * process-wide state, which TearDown resets so one test's choice cannot leak into the next.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "file/pack_file.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

class RootArchiveChoice : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string app, game;
    void SetUp() override {
        // The fake executable only needs the ELF magic bytes; dir.write returns the written path.
        app = dir.write("bin/vantrel",
                        "\x7f"
                        "ELF")
                  .string();
        game = (dir.path() / "game").string();
        dir.write("game/system.ini", "[WINDOWS]\n");
    }
    void TearDown() override { CPackFile::setRootPath(CPackFile::kDefaultRootPath); }
    std::string choose() {
        std::string root = chooseRootArchive(app, game);
        EXPECT_EQ(CPackFile::rootPath(), root);
        return root;
    }
};

TEST_F(RootArchiveChoice, WithoutArchivesTheExecutableItself) {
    EXPECT_EQ(choose(), app);
}

TEST_F(RootArchiveChoice, RootPfsInTheGameFolder) {
    dir.write("game/root.pfs", "x");
    EXPECT_EQ(choose(), game + "/root.pfs");
}

TEST_F(RootArchiveChoice, ArchiveNamedAfterTheExecutableComesFirst) {
    dir.write("game/root.pfs", "x");
    dir.write("game/vantrel.pfs", "x");
    EXPECT_EQ(choose(), game + "/vantrel.pfs");
    dir.write("bin/vantrel.pfs", "x");
    // Written after the game-folder copy, the archive beside the executable still wins.
    EXPECT_EQ(choose(), dir.str() + "/bin/vantrel.pfs");
}

TEST_F(RootArchiveChoice, WindowsGameFolder) {
    dir.write("game/Game.exe", "MZ");
    dir.write("game/Game.pfs", "x");
    dir.write("game/voice.pfs", "x");
    EXPECT_EQ(choose(), game + "/Game.pfs");
    // root.pfs still wins over the Windows names.
    dir.write("game/root.pfs", "x");
    // Adding root.pfs changes the choice even though Game.pfs is still present.
    EXPECT_EQ(choose(), game + "/root.pfs");
}

}  // namespace
}  // namespace vantrel
