#pragma once

#include <string>
#include <vector>

namespace vantrel {

// One line of the server's list: a file name and the SHA-1 digest text the
// file should have.
struct CListEntry {
    std::string name;
    std::string digest;
};

// Splits the list body into lines at LF and each line at its comma. Lines
// that do not split into exactly two fields are left out; a CR before the LF
// stays part of the digest.
std::vector<CListEntry> parseUpdateList(const std::string& body);

}  // namespace vantrel
