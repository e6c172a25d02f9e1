/*
 * Vets file names from the server's list before anything is written below the game folder. check
 * rejects a name by its text, then checkFolder requires the deepest existing folder on its path to
 * resolve inside the root. The root is resolved once in the constructor, and folder results are
 * cached in m_folders.
 */
#include "updater/safe_name.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

namespace vantrel {

namespace {
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string resolved(const std::string& path) {
    // realpath allocates its result with malloc, so free releases it; a path that does not exist
    // yields an empty string.
    std::unique_ptr<char, decltype(&free)> real(::realpath(path.c_str(), nullptr), &free);
    return real ? std::string(real.get()) : std::string();
}

bool isInside(const std::string& path, const std::string& root) {
    if (path == root) return true;
    if (root == "/") return !path.empty() && path[0] == '/';
    // The byte after the prefix must be a slash, so /game2 is not inside /game; a root of / holds
    // every absolute path.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}
}  // namespace

std::string localPathOf(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

CNameChecker::CNameChecker(std::string root)
    : m_root(std::move(root)), m_realRoot(resolved(m_root)) {}

NameProblem CNameChecker::check(const std::string& name) {
    if (name.find('\0') != std::string::npos) return NameProblem::kNulByte;
    if (name.empty()) return NameProblem::kEmpty;
    if (isSeparator(name[0])) return NameProblem::kAbsolute;
    // Any ASCII letter followed by a colon, such as c:x, is refused even without a separator after
    // it.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return NameProblem::kDrive;
    }
    std::string path = localPathOf(name);
    size_t start = 0;
    std::string last;
    while (true) {
        size_t slash = path.find('/', start);
        std::string component =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Both a/../b and a\..\b reach this test, since backslashes have become slashes; "."
        // components in the middle are let through.
        if (component == "..") return NameProblem::kParent;
        last = component;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // A trailing slash leaves an empty last component, so a/ and a/. are refused as naming no
    // file.
    if (last.empty() || last == ".") return NameProblem::kEmpty;
    size_t slash = path.rfind('/');
    // A name without a folder part lies directly in the root and needs no folder check.
    if (slash == std::string::npos) return NameProblem::kNone;
    return checkFolder(path.substr(0, slash));
}

// The deepest folder of the path that exists must resolve inside the root;
// the folders below it are created as plain folders.
NameProblem CNameChecker::checkFolder(const std::string& folder) {
    auto known = m_folders.find(folder);
    if (known != m_folders.end()) return known->second;
    NameProblem problem = NameProblem::kNone;
    // When the root itself cannot be resolved, every name with a folder part is refused.
    if (m_realRoot.empty()) {
        problem = NameProblem::kLinkOutside;
    } else {
        std::string parent = folder;
        while (true) {
            std::string full = m_root + "/" + parent;
            struct stat info;
            // lstat also succeeds on a dangling link; realpath then fails and the folder is
            // refused. Example: for a/b/c with only a existing, root/a/b/c and root/a/b fail
            // lstat, and root/a is resolved.
            if (::lstat(full.c_str(), &info) == 0) {
                std::string real = resolved(full);
                if (real.empty() || !isInside(real, m_realRoot))
                    problem = NameProblem::kLinkOutside;
                break;
            }
            size_t up = parent.rfind('/');
            if (up == std::string::npos) break;
            parent.erase(up);
        }
    }
    // Refusals are cached as well as passes, so each folder is examined only once per checker.
    m_folders.emplace(folder, problem);
    return problem;
}

const char* describeNameProblem(NameProblem problem) {
    switch (problem) {
        case NameProblem::kNone:
            return "";
        case NameProblem::kEmpty:
            return "ファイルを指していません";
        case NameProblem::kAbsolute:
            return "絶対パスです";
        case NameProblem::kDrive:
            return "ドライブ名が付いています";
        case NameProblem::kParent:
            return "「..」を含んでいます";
        case NameProblem::kNulByte:
            return "NUL 文字を含んでいます";
        case NameProblem::kLinkOutside:
            return "フォルダの外へ通じるシンボリックリンクを通ります";
    }
    return "";
}

}  // namespace vantrel
