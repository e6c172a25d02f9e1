#pragma once

// Runs of the built engine on a game folder, with the log and the variable
// dump read back.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process_runner.h"

namespace vantrel::test {

struct EngineRun {
    ProcessResult process;
    std::string log;                          // what -log wrote
    std::map<std::string, std::string> vars;  // what -dumpvars wrote
    std::vector<std::string> varOrder;        // the names in the order of the dump
};

// Runs the built `vantrel` on `game` with `args`, writing its log and variable
// dump into `dataDir` (any earlier ones are removed first).
EngineRun runEngine(const std::filesystem::path& game, const std::vector<std::string>& args,
                    const std::filesystem::path& dataDir,
                    const std::map<std::string, std::optional<std::string>>& environment,
                    int timeoutSeconds);

// The picture that -shot writes for `frame` into -shotdir `shotDir`.
std::filesystem::path framePicture(const std::filesystem::path& shotDir, int frame);

}  // namespace vantrel::test
