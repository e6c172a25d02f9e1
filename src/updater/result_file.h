#pragma once

#include <string>

namespace vantrel {

// Run results of the updater.
namespace update_result {
constexpr int kCompleted = 0;
constexpr int kUpdateNeeded = 1;  // check mode found an outdated file, or the user said No
constexpr int kUpToDate = 2;      // check mode: every file is current
constexpr int kMissingArguments = -1;
constexpr int kListFailed = -2;
}  // namespace update_result

// The result file's content for a code: the first code + 10 characters of
// "12345678901234567890" (8 for -2, 12 for 2).
std::string resultFileText(int code);

// Writes the result file crash-safe. True when failed.
bool writeResultFile(const std::string& path, int code);

// The process exit status for a code: its low byte (-1 -> 255).
int exitStatusOf(int code);

}  // namespace vantrel
