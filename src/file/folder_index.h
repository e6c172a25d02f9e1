#pragma once

#include <cstddef>
#include <string>

namespace vantrel {

// Looks up a name in a folder ignoring ASCII letter case without listing the
// folder each time: the listing of each folder is kept, indexed by the
// lower-cased names, and read again when the folder's modification time (or
// identity) changes. A folder changed within the last two seconds is listed
// anew on every lookup, since a file system with coarse timestamps could
// change it again without a new time. Safe to call from several threads.
//
// Returns the entry of `folder` ("" = the current folder) equal to `name`
// ignoring ASCII case, the smallest such name (byte order) when several are;
// "" when there is none or the folder does not open.
std::string findInFolderIgnoringCase(const std::string& folder, const std::string& name);

// Forgets every kept listing (tests; a process that knows folders changed).
void clearFolderIndex();

// Listings kept at most; beyond it the oldest is dropped.
constexpr size_t kFolderIndexCapacity = 64;

}  // namespace vantrel
