/*
 * Starts desktop handlers as child processes without waiting for them and keeps their pids in a
 * process-wide list. reapDesktopHandlers polls that list without blocking and removes the children
 * that have ended.
 */
#include "platform/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace vantrel {

namespace {
std::vector<pid_t>& runningHandlers() {
    static std::vector<pid_t> pids;
    return pids;
}
}  // namespace

bool openWithDesktop(const std::string& target) {
    std::string program = "xdg-open";
    std::string argument = !target.empty() && target[0] == '-' ? "./" + target : target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program; a failed spawn records no pid.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return true;
    runningHandlers().push_back(pid);
    return false;
}

void reapDesktopHandlers() {
    auto& pids = runningHandlers();
    for (size_t i = 0; i < pids.size();) {
        int status = 0;
        // A nonzero result means the child has ended or cannot be waited for. It is swapped with
        // the last entry and removed, so i does not advance.
        if (waitpid(pids[i], &status, WNOHANG) != 0) {
            pids[i] = pids.back();
            pids.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace vantrel
