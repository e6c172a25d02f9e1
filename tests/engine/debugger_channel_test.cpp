// The engine and vantrel-debugger as two processes on one channel: the
// engine's log text reaches the debugger in order, also what it logged while
// a reply was awaited, and "EXIT" ends the debugger when the engine ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scenario_game.h"
#include "support/process_runner.h"
#include "support/temp_dir.h"

extern char** environ;

namespace vantrel {
namespace {

// Starts a program with its standard output in `outputFile`.
pid_t spawnWithOutput(const std::vector<std::string>& argv, const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code, or -1 when the process has not ended within `seconds`
// (it is then killed).
int waitFor(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(DebuggerChannel, EngineLogReachesTheDebuggerInOrderThenExit) {
    test::TempDir folder;
    const std::string channel = "VantrelTest_" + std::to_string(getpid()) + "_channel";
    const std::string output = (folder.path() / "debugger.txt").string();
    // The debugger holds each reply back, so the engine queues what it logs
    // in the frames meanwhile.
    const pid_t debugger = spawnWithOutput(
        {test::builtProgram("vantrel-debugger"), "--channel", channel, "--reply-delay", "20"},
        output);
    ASSERT_GT(debugger, 0);
    const std::filesystem::path map = "/dev/shm/" + channel + "_map";
    for (int i = 0; i < 500 && !std::filesystem::exists(map); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(map));

    test::ScenarioGame game;
    std::string scenario = "[debug mode=2 level=1]\n";
    for (int i = 1; i <= 12; ++i)
        scenario +=
            "[debugprint level=1 data=\"line " + std::to_string(i) + "\"]\n[wait time=20]\n";
    scenario += "[debugprint level=1 data=last]\n[exit]\n";
    game.write("main.iet", scenario);
    setenv("VANTREL_DEBUG_CHANNEL", channel.c_str(), 1);
    const test::ScenarioGame::Result run = game.run(0);
    unsetenv("VANTREL_DEBUG_CHANNEL");
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;

    EXPECT_EQ(waitFor(debugger, 20), 0) << "the debugger ends on EXIT";
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    std::string expected;
    for (int i = 1; i <= 12; ++i)
        expected +=
            "main.iet(" + std::to_string(2 * i) + "): debugprint line " + std::to_string(i) + "\n";
    expected += "main.iet(26): debugprint last\n";
    EXPECT_EQ(text.str(), expected);
    EXPECT_FALSE(std::filesystem::exists(map)) << "the debugger removes the channel";
}

}  // namespace
}  // namespace vantrel
