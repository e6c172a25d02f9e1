/*
 * Runs a program as a child process with an edited copy of this process's environment, captures
 * its output in a temporary file and waits with a timeout. The environment and argument arrays are
 * built before fork, so the child only redirects descriptors and calls execve. The parent polls
 * waitpid, kills the child on timeout, then reads the captured file back into the result.
 * builtProgram joins a name onto the build's binary folder.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace vantrel::test {

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         int timeoutSeconds) {
    ProcessResult result;
    std::FILE* capture = std::tmpfile();
    // An empty argv or no temporary file gives the default result: exit code -1 and no output.
    if (!capture || argv.empty()) return result;

    // Build the child's environment before forking.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        // Entries without '=' are dropped.
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment) {
        // nullopt erases the variable; erasing one that is not set does nothing.
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // execve takes non-const char*, so argv is copied into writable strings; these and envStrings
    // must stay alive until execve.
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy) args.push_back(s.data());
    args.push_back(nullptr);

    int fd = fileno(capture);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        // Standard output and standard error share the temporary file and its offset, so their
        // output interleaves in write order.
        dup2(fd, 1);
        dup2(fd, 2);
        execve(args[0], args.data(), envp.data());
        // A failed execve ends the child with 127; _exit skips the parent's copied stdio buffers
        // and exit handlers.
        _exit(127);
    }
    if (pid < 0) {
        std::fclose(capture);
        return result;
    }

    int status = 0;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // WNOHANG with a 10 ms sleep per turn lets the loop check the timeout between polls.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Only whole seconds are compared: started at 5.9 s with a timeout of 60, the kill comes
        // at 65.0 s, after 59.1 s.
        if (now.tv_sec - start.tv_sec >= timeoutSeconds) {
            kill(pid, SIGKILL);
            // Reaping after the kill leaves no zombie; exitCode stays -1.
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    // A timeout or a death by signal leaves exitCode at -1.
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);

    std::fflush(capture);
    // The child wrote through the shared descriptor, so the stream is rewound to read everything
    // from the start.
    std::rewind(capture);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0) result.output.append(buffer, n);
    std::fclose(capture);
    return result;
}

std::string builtProgram(const std::string& name) {
    return std::string(VANTREL_BIN_DIR) + "/" + name;
}

}  // namespace vantrel::test
