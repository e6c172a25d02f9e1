// The built `updater` program, copied into a temporary game folder: exit
// statuses, the question on a terminal or without one, and `exec`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/process_runner.h"
#include "updater_fixture.h"

// Supplies the current environment, which runProgram copies without the display variables.
extern char** environ;

namespace vantrel {
namespace {

using test::FileServer;
using test::listOf;
using test::TempDir;
namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the copy of the program in `game` with `args`, no display, standard
// input from `stdinFd` (or /dev/null), and captures both output streams.
ProgramRun runProgram(const TempDir& game, const std::vector<std::string>& args, int stdinFd = -1,
                      const std::string& answer = "") {
    std::string program = game.str() + "/updater";
    // The program goes into the game folder once and is reused by later runs on the same folder.
    if (!fs::exists(program)) fs::copy_file(test::builtProgram("updater"), program);
    TempDir capture;
    std::string outPath = capture.str() + "/out";
    std::string errPath = capture.str() + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Dropping DISPLAY and WAYLAND_DISPLAY leaves the program with no display.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0) {
            env.push_back(entry);
        }
    }
    std::vector<char*> envp;
    // envp and argv point into the env and argCopy strings, which must stay alive until
    // posix_spawn returns.
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = {program};
    argCopy.insert(argCopy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argCopy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ProgramRun run;
    // Run from another folder: the program works in its own.
    posix_spawn_file_actions_addchdir_np(&actions, capture.str().c_str());
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        // If the spawn fails, the run reports status -1 and empty output.
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!answer.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    int status = 0;
    // Polls every 10 ms; after about 30 s the child is killed and reaped.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited > 30000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal keeps status -1.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = test::readFile(outPath);
    run.err = test::readFile(errPath);
    return run;
}

std::vector<std::string> argsFor(const FileServer& server, std::vector<std::string> more = {}) {
    // The same -crc, -host and -dir values that runUpdater in the fixture uses.
    std::vector<std::string> args = {"-crc", "cache.dat", "-host", server.host(), "-dir", "/game/"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(UpdaterProgram, ExitStatusIsTheCodesLowByte) {
    TempDir game;
    ProgramRun missing =
        runProgram(game, {"-host", "127.0.0.1", "-dir", "/", "-file", game.str() + "/result"});
    EXPECT_EQ(missing.status, 255);
    EXPECT_EQ(game.read("result"), "123456789");

    FileServer server;  // serves no list
    ProgramRun noList = runProgram(game, argsFor(server, {"-file", "result"}));
    EXPECT_EQ(noList.status, 254);
    EXPECT_EQ(noList.out, "ファイルリストが取得できません。終了します。\n");
    // A relative -file path lands in the program's folder, not in the working folder.
    EXPECT_EQ(game.read("result"), "12345678");  // relative to the program's folder
}

TEST(UpdaterProgram, WithoutATerminalTheAnswerIsNo) {
    TempDir game;
    FileServer server;
    server.put("a.txt", "a");
    server.list(listOf({{"a.txt", "a"}}));
    // Standard input is /dev/null, so the question goes to standard error and is answered No. The
    // run exits 1, nothing is downloaded and no cache is written.
    ProgramRun run = runProgram(game, argsFor(server));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "更新が必要です。\n更新を行いますか？\n");
    EXPECT_FALSE(fs::exists(game.path() / "a.txt"));
    EXPECT_FALSE(fs::exists(game.path() / "cache.dat"));
}

TEST(UpdaterProgram, QuestionOnATerminal) {
    TempDir game;
    FileServer server;
    server.put("a.txt", "a");
    server.list(listOf({{"a.txt", "a"}}));
    // A pseudo-terminal pair makes the child's standard input a terminal.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(write(master, "y\n", 2), 2);  // typed ahead; read when asked
    ProgramRun run = runProgram(game, argsFor(server), slave, "y");
    close(slave);
    close(master);
    EXPECT_EQ(run.status, 0);
    // On a terminal the question gets " [y/N] " and the completion message joins it on standard
    // error, while download progress goes to standard output.
    EXPECT_EQ(run.err, "更新が必要です。\n更新を行いますか？ [y/N] アップデートが完了しました。\n");
    EXPECT_EQ(run.out, "新規ファイル a.txt をダウンロードしています... 成功しました。\n");
    EXPECT_EQ(game.read("a.txt"), "a");
}

TEST(UpdaterProgram, ExecStartsTheProgramWithQuotedArguments) {
    TempDir game;
    // The script writes each argument in brackets to args.tmp and then renames the file, so
    // args.txt appears only when complete.
    game.write("show",
               "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.tmp\n"
               "mv args.tmp args.txt\n");
    fs::permissions(game.path() / "show", fs::perms::owner_all);
    FileServer server;
    server.list("");
    ProgramRun run = runProgram(
        game, argsFor(server, {"-silent", "-exec", R"(show 'a b' "c \"d\"" e\ f $HOME;x)"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // The started program may still be running after the updater exits, so this waits up to about
    // 3 s for args.txt.
    for (int i = 0; i < 300 && !fs::exists(game.path() / "args.txt"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Started in the program's folder, with words split as a shell would.
    EXPECT_EQ(game.read("args.txt"), "[a b]\n[c \"d\"]\n[e f]\n[$HOME;x]\n");
}

TEST(UpdaterProgram, ListToolWritesWhatTheUpdaterReads) {
    TempDir site;
    site.write("b.txt", "bee");
    site.write("sub/a.png", "png");
    site.write("empty", "");
    site.write("list.php", "old list");
    // A name containing a comma cannot be written as a list line.
    site.write("bad,name", "x");
    test::ProcessResult tool =
        test::runProcess({test::builtProgram("vantrel-updatelist"), site.str()});
    EXPECT_EQ(tool.exitCode, 0);
    // Lines are sorted by name, and list.php itself is left out of the list.
    std::string expected = "b.txt," + test::sha1Hex("bee") + "\n" + "empty," + test::sha1Hex("") +
                           "\n" + "sub/a.png," + test::sha1Hex("png") + "\n";
    // Standard error tells about the name that cannot be listed; the list is on standard output.
    EXPECT_NE(tool.output.find(expected), std::string::npos) << tool.output;
    EXPECT_NE(tool.output.find("bad,name"), std::string::npos);

    // Served as the list, it brings an empty game folder up to date.
    FileServer server;
    server.list(expected);
    for (const char* name : {"b.txt", "sub/a.png", "empty"}) server.put(name, site.read(name));
    TempDir game;
    // -force -silent downloads every file without asking.
    ProgramRun run = runProgram(game, argsFor(server, {"-force", "-silent"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(game.read("sub/a.png"), "png");
    ProgramRun check = runProgram(game, argsFor(server, {"-check"}));
    // The follow-up -check run on the now current folder exits 2.
    EXPECT_EQ(check.status, 2);
}

}  // namespace
}  // namespace vantrel
