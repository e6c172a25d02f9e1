#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    bool timedOut = false;
    std::string output;  // standard output and standard error, interleaved
};

// Runs `argv` (argv[0] is the program path) with environment changes applied
// to this process's environment: a value sets the variable, nullopt removes it.
// The process is killed after `timeoutSeconds`.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& environment = {},
                         int timeoutSeconds = 60);

// Path of an executable built by the project (in VANTREL_BIN_DIR).
std::string builtProgram(const std::string& name);

}  // namespace vantrel::test
