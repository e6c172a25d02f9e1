#pragma once

#include <cstddef>
#include <string>

namespace vantrel {

// Writes `size` bytes to `path` so that a crash or power loss leaves either
// the old file or the complete new one: the bytes go to a temporary file in
// the same folder, which is flushed to disk (fsync) and then renamed over
// `path`; the folder is flushed after the rename. The folder must exist.
// True on failure (the temporary file is removed and `path` is untouched).
bool writeFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace vantrel
