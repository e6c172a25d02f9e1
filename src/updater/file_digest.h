#pragma once

#include <optional>
#include <string>

namespace vantrel {

// Size of the blocks a file is read in for its digest.
constexpr size_t kDigestBlock = 1024 * 1024;

// The SHA-1 digest of an open file's content (read from its current position
// to the end) as 40 lower-case hexadecimal characters; nullopt on a read error.
std::optional<std::string> digestOfDescriptor(int fd);

// The same for the file at `path`; nullopt when it cannot be opened or read.
std::optional<std::string> digestOfFile(const std::string& path);

}  // namespace vantrel
