// Runs of the updater against a loopback server in a temporary game folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "debug/log.h"
#include "updater/digest_cache.h"
#include "updater/result_file.h"
#include "updater_fixture.h"

namespace vantrel {
namespace {

using test::FileServer;
using test::listOf;
using test::runUpdater;
using test::ServedFile;
using test::sha1Hex;
using test::TempDir;
namespace fs = std::filesystem;

// Loads the digest cache that a run writes to cache.dat in the game folder, so a test can compare
// its entries with the digests it expects.
CDigestCache cacheIn(const TempDir& game) {
    CDigestCache cache;
    cache.load(game.str() + "/cache.dat");
    return cache;
}

// Uses symlink_status so that a link counts as present even when its target is missing; a plain
// fs::exists would follow the link.
bool exists(const TempDir& game, const std::string& name) {
    return fs::exists(fs::symlink_status(game.path() / name));
}

// Two runs against the same folder and server. The first fetches new.txt because it is missing and
// old.txt because its local digest differs from the listed one, and leaves same.txt alone. The
// second run finds every file current.
TEST(UpdaterRun, DownloadsNewAndChangedFilesThenFindsThemCurrent) {
    TempDir game;
    game.write("old.txt", "old content");
    game.write("same.txt", "same");
    FileServer server;
    std::map<std::string, std::string> files = {
        {"new.txt", "brand new"}, {"old.txt", "new content"}, {"same.txt", "same"}};
    for (const auto& [name, body] : files) server.put(name, body);
    server.list(listOf(files));

    // The run is answered yes to its one question, so the two downloads go ahead.
    test::RunResult first = runUpdater(game, server);
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.console,
              "新規ファイル new.txt をダウンロードしています... 成功しました。\n"
              "既存ファイル old.txt の最新版をダウンロードしています... 成功しました。\n"
              "ファイル same.txt は最新版です。\n");
    EXPECT_EQ(first.questions,
              (std::vector<std::string>{"Updater|更新が必要です。\n更新を行いますか？"}));
    EXPECT_EQ(first.messages, (std::vector<std::string>{"Updater|アップデートが完了しました。"}));
    EXPECT_EQ(game.read("new.txt"), "brand new");
    EXPECT_EQ(game.read("old.txt"), "new content");
    // A download is written under its name with .dl appended; after a success no such file may
    // remain.
    EXPECT_FALSE(exists(game, "new.txt.dl"));
    // The cache holds a digest for every listed file, including same.txt, which was never
    // downloaded.
    EXPECT_EQ(cacheIn(game).entries(),
              (std::map<std::string, std::string>{{"new.txt", sha1Hex("brand new")},
                                                  {"old.txt", sha1Hex("new content")},
                                                  {"same.txt", sha1Hex("same")}}));

    // Every cached digest now matches the list, so nothing is asked and only the list is fetched
    // again, which gives 4 requests in all.
    test::RunResult second = runUpdater(game, server);
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(second.questions.empty());
    EXPECT_EQ(second.messages, (std::vector<std::string>{"Updater|最新版です。"}));
    // Two lists and the two downloads of the first run.
    EXPECT_EQ(server.requested().size(), 4u);
}

// The server drops the connection after each reply, so each of the four requests must succeed on a
// fresh connection; the failure word must not appear anywhere in the console.
TEST(UpdaterRun, ServerThatClosesAfterEachResponse) {
    TempDir game;
    FileServer server;
    server.closeAfterEachResponse();
    std::map<std::string, std::string> files = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    for (const auto& [name, body] : files) server.put(name, body);
    server.list(listOf(files));
    test::RunResult run = runUpdater(game, server);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.console.find("失敗"), std::string::npos) << run.console;
    EXPECT_EQ(game.read("c"), "3");
}

// The cache entry already holds the served digest, so a.txt counts as current even though its
// bytes on disk differ, and only the list is requested.
TEST(UpdaterRun, CachedDigestIsTrustedOverTheLocalFile) {
    TempDir game;
    game.write("a.txt", "edited after the cache was written");
    CDigestCache cache;
    cache.entries()["a.txt"] = sha1Hex("served");
    // The assertion requires save to return false when it succeeds.
    ASSERT_FALSE(cache.save(game.str() + "/cache.dat"));
    FileServer server;
    server.put("a.txt", "served");
    server.list(listOf({{"a.txt", "served"}}));

    test::RunResult run = runUpdater(game, server);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.console, "ファイル a.txt は最新版です。\n");
    EXPECT_EQ(game.read("a.txt"), "edited after the cache was written");
    EXPECT_EQ(server.requested(), (std::vector<std::string>{"/game/list.php"}));
}

// A list line is used only when it has exactly two comma-separated fields: "three,…,extra" has
// three, "nocomma" has one and the blank line has none, so only good.txt is fetched.
TEST(UpdaterRun, LinesWithoutExactlyTwoFieldsAreIgnored) {
    TempDir game;
    FileServer server;
    server.put("good.txt", "g");
    server.put("three", "t");
    server.put("nocomma", "n");
    server.list("three," + sha1Hex("t") + ",extra\nnocomma\n\ngood.txt," + sha1Hex("g") + "\n");
    test::RunResult run = runUpdater(game, server);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(server.requested(), (std::vector<std::string>{"/game/list.php", "/game/good.txt"}));
    EXPECT_FALSE(exists(game, "three"));
    EXPECT_FALSE(exists(game, "nocomma"));
}

// Check mode only reports. With b.txt missing it returns 1 and writes an 11-character result file.
// It downloads nothing, writes no cache and asks nothing. Once the list names only a.txt, it
// returns 2 and writes 12 characters.
TEST(UpdaterRun, CheckModeReportsWithoutDownloading) {
    TempDir game;
    game.write("a.txt", "a");
    FileServer server;
    server.put("b.txt", "b");
    server.list(listOf({{"a.txt", "a"}, {"b.txt", "b"}}));
    // Option flags are map keys with empty values; "file" names the result file inside the game
    // folder.
    test::RunResult outdated = runUpdater(game, server, {{"check", ""}, {"file", "result"}});
    EXPECT_EQ(outdated.code, 1);
    EXPECT_EQ(game.read("result"), "12345678901");
    EXPECT_FALSE(exists(game, "b.txt"));
    EXPECT_FALSE(exists(game, "cache.dat"));
    EXPECT_TRUE(outdated.questions.empty());

    server.list(listOf({{"a.txt", "a"}}));
    test::RunResult current = runUpdater(game, server, {{"check", ""}, {"file", "result"}});
    EXPECT_EQ(current.code, 2);
    EXPECT_EQ(game.read("result"), "123456789012");
    EXPECT_TRUE(current.messages.empty());
    EXPECT_FALSE(exists(game, "cache.dat"));
}

// Silent mode with the answer no still asks its question, prints nothing, returns 1 and leaves the
// folder untouched.
TEST(UpdaterRun, AnsweringNoChangesNothing) {
    TempDir game;
    game.write("a.txt", "a");
    FileServer server;
    server.put("b.txt", "b");
    server.list(listOf({{"a.txt", "a"}, {"b.txt", "b"}}));
    test::RunResult run = runUpdater(game, server, {{"silent", ""}}, /*yes=*/false);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.questions.size(), 1u);  // asked even in silent mode
    EXPECT_EQ(run.console, "");
    EXPECT_FALSE(exists(game, "b.txt"));
    EXPECT_FALSE(exists(game, "cache.dat"));

    // With force nobody is asked.
    test::RunResult forced = runUpdater(game, server, {{"force", ""}}, /*yes=*/false);
    EXPECT_EQ(forced.code, 0);
    EXPECT_TRUE(forced.questions.empty());
    EXPECT_EQ(game.read("b.txt"), "b");
}

// Four kinds of download failure: the connection dies mid-transfer, the body does not match the
// listed digest, the server returns 404, and one file succeeds. The run still returns 0.
TEST(UpdaterRun, FailedDownloadsLeaveNoTemporaryFileAndKeepTheOldFile) {
    TempDir game;
    game.write("died.txt", "old died");
    game.write("wrong.txt", "old wrong");
    game.write("sub/missing.txt", "old missing");
    FileServer server;
    std::string big(200000, 'x');
    server.put("died.txt", ServedFile{big, ServedFile::kDie});
    server.put("wrong.txt", "not what the list says");
    server.put("ok.txt", "fine");
    // gone.txt is not served (404) and does not exist locally.
    server.list("died.txt," + sha1Hex(big) + "\nwrong.txt," + sha1Hex("right") + "\ngone.txt," +
                sha1Hex("gone") + "\nok.txt," + sha1Hex("fine") + "\n");

    test::RunResult run = runUpdater(game, server);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.console,
              "既存ファイル died.txt の最新版をダウンロードしています... "
              "ダウンロードに失敗しました。このファイルは無視します。\n"
              "既存ファイル wrong.txt の最新版をダウンロードしています... "
              "ダウンロードしたファイルのCRCが一致しません。このファイルは無視します。(Remote:" +
                  sha1Hex("right") + ",Local:" + sha1Hex("not what the list says") +
                  ")\n"
                  "新規ファイル gone.txt をダウンロードしています... "
                  "ダウンロードに失敗しました。このファイルは無視します。\n"
                  "新規ファイル ok.txt をダウンロードしています... 成功しました。\n");
    // Neither a failed transfer nor a digest mismatch replaces the existing file.
    EXPECT_EQ(game.read("died.txt"), "old died");
    EXPECT_EQ(game.read("wrong.txt"), "old wrong");
    EXPECT_EQ(game.read("ok.txt"), "fine");
    // No temporary file survives a failure, and the 404 creates no gone.txt at all.
    for (const char* name : {"died.txt.dl", "wrong.txt.dl", "gone.txt.dl", "gone.txt"}) {
        EXPECT_FALSE(exists(game, name)) << name;
    }
    // Skipped files keep their old cache entries (here: the digests of the old files).
    EXPECT_EQ(cacheIn(game).entries().at("died.txt"), sha1Hex("old died"));
    EXPECT_EQ(cacheIn(game).entries().count("gone.txt"), 0u);
}

// The server stops sending partway through stall.bin. A 300 ms stall timeout makes the updater
// give up on that file, and it then goes on to fetch after.txt.
TEST(UpdaterRun, StalledDownloadTimesOutAndTheRunGoesOn) {
    TempDir game;
    FileServer server;
    std::string body(100000, 's');
    server.put("stall.bin", ServedFile{body, ServedFile::kStall});
    server.put("after.txt", "after");
    server.list("stall.bin," + sha1Hex(body) + "\nafter.txt," + sha1Hex("after") + "\n");
    test::RunResult run = runUpdater(game, server, {}, true, /*stallTimeoutMs=*/300);
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(
        run.console.find("stall.bin をダウンロードしています... ダウンロードに失敗しました。"),
        std::string::npos);
    EXPECT_EQ(game.read("after.txt"), "after");
    EXPECT_FALSE(exists(game, "stall.bin"));
    EXPECT_FALSE(exists(game, "stall.bin.dl"));
}

// A zero-length body matches the digest of the empty string, and the file is still created with
// size 0.
TEST(UpdaterRun, EmptyFileCompletes) {
    TempDir game;
    FileServer server;
    server.put("empty.dat", "");
    server.list(listOf({{"empty.dat", ""}}));
    test::RunResult run = runUpdater(game, server);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.console, "新規ファイル empty.dat をダウンロードしています... 成功しました。\n");
    ASSERT_TRUE(exists(game, "empty.dat"));
    EXPECT_EQ(fs::file_size(game.path() / "empty.dat"), 0u);
}

// The refused names cover absolute paths, a leading backslash, drive letters, ".." in either
// separator style, a trailing ".." component, paths through a link that leads outside, a trailing
// slash, "." and an embedded NUL byte.
TEST(UpdaterRun, NestedNamesCreateFoldersAndHostileNamesAreRefused) {
    // The game folder lies inside a folder of its own, so that nothing can
    // land beside it unseen.
    TempDir outside;
    TempDir around;
    fs::path root = around.path() / "game";
    fs::create_directory(root);
    // "link" points to a folder outside the game root, so writing through it would escape; "alias"
    // points to a folder inside the root and is accepted.
    fs::create_directory_symlink(outside.path(), root / "link");
    fs::create_directory(root / "inner");
    fs::create_directory_symlink(root / "inner", root / "alias");
    FileServer server;
    std::vector<std::string> hostile = {
        "/etc/x",
        "\\x",
        "C:x",
        "c:/x",
        "../x",
        "a/../../x",
        "..\\x",
        "a\\..\\..\\x",
        "a/..",
        "link/x",
        "link/deeper/x",
        "dir/",
        ".",
        std::string("nul\0byte", 8),
    };
    std::string list;
    for (const std::string& name : hostile) {
        server.put(name, "evil");
        list += name + "," + sha1Hex("evil") + "\n";
    }
    std::map<std::string, std::string> good = {
        {"deep/er/file.txt", "deep"}, {"win\\style.txt", "win"}, {"alias/in.txt", "in"}};
    for (const auto& [name, body] : good) server.put(name, body);
    list += listOf(good);
    server.list(list);

    // Each refused name gets a note in the log (mode 2 keeps lines off the console).
    CLogSink& sink = CLogSink::instance();
    // Logging is switched to capture for the run and restored afterwards, so that later tests see
    // the sink as it was.
    sink.setDebugMode(2);
    sink.setDebugLevel(1);
    sink.setCapture(true);
    test::RunResult run = runUpdater(root.string(), server, {{"force", ""}});
    std::string notes = sink.takeCaptured();
    sink.setCapture(false);
    sink.setDebugMode(0);
    sink.takePending();
    // Counts the "ignore this file" notes. There must be exactly one for each hostile name.
    size_t refused = 0;
    for (size_t at = notes.find("このファイルは無視します。"); at != std::string::npos;
         at = notes.find("このファイルは無視します。", at + 1)) {
        ++refused;
    }
    EXPECT_EQ(refused, hostile.size()) << notes;
    EXPECT_NE(notes.find("ファイル名 ../x は「..」を含んでいます。"), std::string::npos) << notes;
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(around.read("game/deep/er/file.txt"), "deep");
    // A backslash in a name acts as a folder separator on disk, but it is sent percent-encoded as
    // %5C in the request path.
    EXPECT_EQ(around.read("game/win/style.txt"), "win");
    EXPECT_EQ(around.read("game/inner/in.txt"), "in");
    // The outside folder stays empty, and around holds only game, so no hostile name wrote
    // anywhere beyond the root.
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(around.path()), fs::directory_iterator()), 1);
    // Only the list and the good names were asked for.
    std::vector<std::string> requested = server.requested();
    // One request for the list plus one for each of the three accepted names; no hostile name was
    // ever requested.
    EXPECT_EQ(requested.size(), 1u + good.size());
    for (const std::string& path : requested) {
        EXPECT_TRUE(path == "/game/list.php" || path == "/game/deep/er/file.txt" ||
                    path == "/game/win%5Cstyle.txt" || path == "/game/alias/in.txt")
            << path;
    }
}

// The cases share one folder, and their order matters. A check finds a.txt missing (1), answering
// no keeps it missing (1), answering yes downloads it (0), and a second check finds it current
// (2). Each result file has code + 10 characters, for example 11 for code 1.
TEST(UpdaterRun, ResultFileLengthFollowsTheCode) {
    TempDir game;
    FileServer server;
    server.put("a.txt", "a");
    server.list(listOf({{"a.txt", "a"}}));
    struct Case {
        std::map<std::string, std::string> options;
        bool yes;
        int code;
    } cases[] = {
        {{{"check", ""}}, true, 1},
        {{}, false, 1},
        {{}, true, 0},
        {{{"check", ""}}, true, 2},
    };
    for (auto& c : cases) {
        c.options["file"] = "result.txt";
        test::RunResult run = runUpdater(game, server, c.options, c.yes);
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(game.read("result.txt").size(), static_cast<size_t>(c.code + 10));
    }

    // No list: -2.
    FileServer empty;
    // A server with no list gives -2, and the result file gets 8 characters (-2 + 10).
    test::RunResult noList = runUpdater(game, empty, {{"file", "r"}});
    EXPECT_EQ(noList.code, -2);
    EXPECT_EQ(noList.console, "ファイルリストが取得できません。終了します。\n");
    EXPECT_EQ(game.read("r"), "12345678");

    // A missing required argument: -1, and nothing is fetched.
    CUpdater::COptions settings;
    settings.root = game.str();
    CUpdater missing(readUpdaterArguments({{"crc", "c"}, {"host", server.host()}, {"file", "m"}}),
                     settings);
    EXPECT_EQ(missing.run(), -1);
    EXPECT_EQ(game.read("m"), "123456789");
    for (int code : {-2, -1, 0, 1, 2}) {
        EXPECT_EQ(resultFileText(code).size(), static_cast<size_t>(code + 10));
    }
    // Negative codes become 8-bit exit statuses: -1 becomes 255 and -2 becomes 254.
    EXPECT_EQ(exitStatusOf(-1), 255);
    EXPECT_EQ(exitStatusOf(-2), 254);
}

TEST(UpdaterRun, SecureHostIsVerified) {
    loopback::CTestCertificates authority;
    loopback::CKeyPair pair = authority.serverCertificate("IP:127.0.0.1");
    TempDir keys;
    std::string caFile = keys.write("ca.pem", authority.authority().certificatePem).string();
    FileServer server("/game/", &pair);
    server.put("a.txt", "secure");
    server.list(listOf({{"a.txt", "secure"}}));
    TempDir game;
    test::RunResult run =
        runUpdater(game, server, {{"host", "https://" + server.host()}}, true, 5000, caFile);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(game.read("a.txt"), "secure");

    // A certificate the client does not trust: the list cannot be fetched.
    loopback::CKeyPair stranger = loopback::CTestCertificates::selfSigned("IP:127.0.0.1");
    FileServer untrusted("/game/", &stranger);
    untrusted.list(listOf({{"b.txt", "b"}}));
    test::RunResult refused =
        runUpdater(game, untrusted, {{"host", "https://" + untrusted.host()}}, true, 5000, caFile);
    // A self-signed certificate outside that authority fails verification, so the list cannot be
    // fetched and the run returns -2.
    EXPECT_EQ(refused.code, -2);
    EXPECT_FALSE(exists(game, "b.txt"));
}

}  // namespace
}  // namespace vantrel
