/*
 * These tests cover the helpers that decide where save data, game data and the root archive live,
 * and the XDG lookup behind the special folders. Each test points HOME and the XDG variables at
 * temporary folders through ScopedEnv, so the results do not depend on the machine running them.
 * ScopedEnv objects are destroyed in reverse order. Because of that, a second override of the same
 * variable, such as the relative XDG_DATA_HOME in XdgFolders, unwinds back to the first override
 * before the original value returns.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "app/root_archive.h"
#include "platform/special_folder.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // The old value is read before anything is changed so the destructor can restore it. A
    // variable that was unset is kept as an empty optional, so it is unset again rather than set
    // to an empty string.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SaveDataPath, FromSavePathAndSpecialFolder) {
    test::TempDir game, data, home;
    ScopedEnv dataHome("XDG_DATA_HOME", data.str());
    ScopedEnv homeVar("HOME", home.str());

    // An empty save path yields the game folder itself, whatever the folder number.
    EXPECT_EQ(chooseSaveDataPath(game.str(), "", 26), game.str());

    // Below the game folder, with '\' read as a separator; the chain is created.
    std::string inGame = chooseSaveDataPath(game.str(), "save\\slot", -1);
    // With -1 as the folder number, the path goes below the game folder. '\' is read as a
    // separator, so "save\slot" becomes "/save/slot".
    EXPECT_EQ(inGame, game.str() + "/save/slot");
    EXPECT_TRUE(fs::is_directory(inGame));

    // 26 (application data) and unknown numbers go to the XDG data folder.
    for (int csidl : {26, 28, 35, 999}) {
        // Even 999, which is not a known folder number, lands under the XDG data folder, because
        // XDG_DATA_HOME points at `data`.
        std::string p = chooseSaveDataPath(game.str(), "maker/game", csidl);
        EXPECT_EQ(p, data.str() + "/maker/game") << csidl;
        EXPECT_TRUE(fs::is_directory(p));
    }
    // No probe file is left behind.
    EXPECT_FALSE(fs::exists(data.path() / "maker/game/dummy"));
}

TEST(SpecialFolder, XdgFolders) {
    test::TempDir home, config;
    ScopedEnv homeVar("HOME", home.str());
    // With XDG_DATA_HOME unset, the application data folder falls back to $HOME/.local/share.
    ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    ScopedEnv configHome("XDG_CONFIG_HOME", config.str());

    EXPECT_EQ(specialFolderPath(CSIDL_APPDATA), home.str() + "/.local/share");
    EXPECT_EQ(specialFolderPath(CSIDL_PERSONAL), home.str() + "/Documents");
    EXPECT_EQ(specialFolderPath(CSIDL_DESKTOP), home.str() + "/Desktop");

    // A user-dirs.dirs file in XDG_CONFIG_HOME overrides the defaults. $HOME inside a value is
    // expanded, and an absolute value is taken as it stands.
    config.write("user-dirs.dirs",
                 "# written by xdg-user-dirs-update\n"
                 "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                 "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(specialFolderPath(CSIDL_DESKTOP), home.str() + "/Schreibtisch");
    EXPECT_EQ(specialFolderPath(CSIDL_PERSONAL), "/srv/docs");

    // A relative XDG_DATA_HOME is not valid and is ignored.
    ScopedEnv relative("XDG_DATA_HOME", "relative/data");
    // Once the relative value is rejected, the local application data folder resolves to the same
    // $HOME/.local/share fallback.
    EXPECT_EQ(specialFolderPath(CSIDL_LOCAL_APPDATA), home.str() + "/.local/share");
}

TEST(Paths, CreateFileWithFolders) {
    test::TempDir dir;
    std::FILE* f = nullptr;
    // False means success. The mixed '\' and '/' separators both split the path, and the missing
    // folders a and b are created before the file is opened.
    ASSERT_FALSE(createFileWithFolders(dir.str() + "\\a\\b/c.dat", &f));
    ASSERT_NE(f, nullptr);
    std::fputs("xyz", f);
    std::fclose(f);
    EXPECT_EQ(dir.read("a/b/c.dat"), "xyz");

    // A folder in the way of the file: failure, nothing handed over.
    fs::create_directories(dir.path() / "d/e");
    // f is preset to a non-null value, so the check that follows proves the function cleared the
    // handle on failure.
    f = reinterpret_cast<std::FILE*>(1);
    EXPECT_TRUE(createFileWithFolders(dir.str() + "/d/e", &f));
    EXPECT_EQ(f, nullptr);
}

TEST(Paths, GameDataPath) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "game");
    // An existing folder is used as given, with its trailing slash dropped.
    EXPECT_EQ(chooseGameDataPath(dir.str() + "/game/", "/opt/v/vantrel"), dir.str() + "/game");
    // A missing folder, an empty path and a plain file all fall back to the parent of the
    // executable path: /opt/v for /opt/v/vantrel.
    EXPECT_EQ(chooseGameDataPath(dir.str() + "/missing", "/opt/v/vantrel"), "/opt/v");
    EXPECT_EQ(chooseGameDataPath("", "/opt/v/vantrel"), "/opt/v");
    dir.write("file.txt", "x");
    EXPECT_EQ(chooseGameDataPath(dir.str() + "/file.txt", "/opt/v/vantrel"), "/opt/v");
    // A bare name with no separator has an empty parent.
    EXPECT_EQ(parentFolder("vantrel"), "");
}

TEST(RootArchive, WindowsGameFolder) {
    using V = std::vector<std::string>;
    struct Case {
        V names;
        const char* expected;
    } cases[] = {
        {{"GAME.exe", "game.pfs", "game.pfs.000", "system.ini"}, "game.pfs"},
        {{"Game.EXE", "Game.PFS", "bgm.pfs"}, "Game.PFS"},
        {{"game.exe"}, "game.exe"},                  // the archive may be appended
        {{"game.pfs"}, ""},                          // no executable beside it
        {{"a.exe", "a.pfs", "b.exe", "b.pfs"}, ""},  // no single choice
        {{"a.exe", "b.exe"}, ""},
        {{"a.exe", "b.exe", "b.pfs"}, "b.pfs"},
        {{}, ""},
    };
    // Per these cases, the function picks the .pfs of the single executable that has a same-named
    // archive beside it, matching names without regard to letter case and returning the name as
    // listed. A lone executable is returned itself. Anything ambiguous, or a .pfs with no
    // executable, gives "".
    for (const auto& c : cases) EXPECT_EQ(chooseWindowsGameArchive(c.names), c.expected);

    // The extension is appended when the last component has no dot, even if a folder name has one,
    // as with /g.d/run.
    EXPECT_EQ(replaceExtension("/opt/v/vantrel", ".pfs"), "/opt/v/vantrel.pfs");
    EXPECT_EQ(replaceExtension("/g/GAME.exe", ".pfs"), "/g/GAME.pfs");
    EXPECT_EQ(replaceExtension("/g.d/run", ".pfs"), "/g.d/run.pfs");
}

}  // namespace
}  // namespace vantrel
