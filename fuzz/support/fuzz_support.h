#pragma once

// Helpers shared by the fuzz targets: game files written from the input into
// a private temporary folder, input splitting, and a log that is exercised
// but kept in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::fuzz {

// The private folder of this process (made on first use, removed at exit);
// on tmpfs when /dev/shm exists.
const std::string& tempFolder();

// Writes `bytes` to `name` inside tempFolder() and returns the full path.
std::string writeFile(const std::string& name, std::string_view bytes);

// Removes every file of tempFolder() (not the folder).
void clearFolder();

// Turns the log on at its most verbose level, into memory only (or, with the
// environment variable VANTREL_FUZZ_LOG set, to standard error), so that
// every message is formatted; dropLog() throws away what the last input wrote.
void enableLog();
void dropLog();

// Splits the input at each occurrence of `separator` (at most `maxParts`
// parts; the last part keeps the rest).
std::vector<std::string_view> split(std::string_view input, std::string_view separator,
                                    size_t maxParts);

inline std::string_view asText(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace vantrel::fuzz
