#pragma once

#include <map>
#include <string>

namespace vantrel {

// Why a file name from the server's list is refused.
enum class NameProblem {
    kNone,
    kEmpty,        // empty, or naming a folder ("a/", ".")
    kAbsolute,     // starts with `/` or `\`
    kDrive,        // starts with a drive prefix such as "C:"
    kParent,       // has a ".." component (with `/` or `\` separators)
    kNulByte,      // holds a NUL byte
    kLinkOutside,  // a folder on its path is a symbolic link leading outside
};

// Checks listed names against the game folder `root` (an absolute or
// relative folder path). Folders on a name's path that exist are resolved,
// so a symbolic link among them must stay inside `root`. The resolved root
// and folders are remembered: the folders are not expected to change while
// one list is checked.
class CNameChecker {
  public:
    explicit CNameChecker(std::string root);
    NameProblem check(const std::string& name);

  private:
    NameProblem checkFolder(const std::string& folder);

    std::string m_root;
    std::string m_realRoot;
    std::map<std::string, NameProblem> m_folders;
};

// The reason a name is refused, as the log words it.
const char* describeNameProblem(NameProblem problem);

// The name as a path on disk below the game folder: `\` separators become `/`.
std::string localPathOf(const std::string& name);

}  // namespace vantrel
