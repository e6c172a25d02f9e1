#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// Creates every folder named by a prefix of `path` that ends before a `/`
// (existing folders are left alone). Returns true when one could not be made.
bool createParentFolders(const std::string& path);

// Replaces the file `path` with `bytes` so that a crash at any moment leaves
// either the old or the new content: the bytes go to a temporary file beside
// it, which is flushed to the disk and then renamed over `path`. Returns true
// when failed (the old file is then untouched and no temporary file stays).
bool writeFileAtomically(const std::string& path, std::string_view bytes);

// Flushes a written file to the disk and renames it over `target`, then
// flushes the folder entry. Returns true when failed.
bool commitFile(const std::string& written, const std::string& target);

// Fault injection for tests: from now on every write of writeFileAtomically
// fails, as on a full disk, once `bytes` bytes of it went out; SIZE_MAX (the
// start value) turns this off.
void failWritesAfterForTesting(size_t bytes);

}  // namespace vantrel
