/*
 * Writes a file so that a crash leaves either its old or its new content. writeFileAtomically puts
 * the bytes in a temporary sibling file, and commitFile flushes that file, renames it over the
 * target and flushes the folder. The public functions return true on failure, but the local helper
 * writeAll returns true on success. g_failAfter is shared state that only the testing hook sets;
 * writeAll reads it to cut writes short.
 */
#include "file/atomic_write.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vantrel {

namespace {
// "a/b/c" gives "a/b", "/x" gives "/", and a bare "x" gives "." so that the folder can still be
// opened and flushed.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Returns true when the path could not be opened or fsync failed. The caller adds O_DIRECTORY when
// the path is a folder.
bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return true;
    bool failed = ::fsync(fd) != 0;
    ::close(fd);
    return failed;
}

size_t g_failAfter = SIZE_MAX;

// Loops because write may accept fewer bytes than asked and may be interrupted. With g_failAfter
// at 10 and 25 bytes to write, the first write sends at most 10 bytes, the budget drops to 0, and
// the next pass fails with ENOSPC. SIZE_MAX is never decremented.
bool writeAll(int fd, std::string_view bytes) {
    size_t budget = g_failAfter;
    while (!bytes.empty()) {
        if (budget == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), budget));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        if (budget != SIZE_MAX) budget -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

void failWritesAfterForTesting(size_t bytes) {
    g_failAfter = bytes;
}

bool createParentFolders(const std::string& path) {
    // The search starts at index 1, so the leading slash of an absolute path never produces an
    // empty folder name. For "a/b/c" it makes "a" and "a/b", but not "c".
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return true;
    }
    return false;
}

bool commitFile(const std::string& written, const std::string& target) {
    // The data is flushed before the rename, so the target name never points at bytes that are not
    // yet on the disk.
    if (syncPath(written, O_RDONLY)) return true;
    if (::rename(written.c_str(), target.c_str()) != 0) return true;
    // The rename itself reaches the disk with the folder's entry; a folder
    // that cannot be flushed does not undo a rename that was made.
    syncPath(parentOf(target), O_RDONLY | O_DIRECTORY);
    return false;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) return true;
    std::string pattern = path + ".tmpXXXXXX";
    // mkostemp overwrites the six X's in place, so it needs a writable, NUL-terminated buffer
    // rather than the string's own data.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return true;
    std::string temporary = name.data();
    // mkostemp makes the file private; give it the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close runs even when the write or fsync failed, so the descriptor is never leaked. Any
    // failure removes the temporary file.
    ok = ::close(fd) == 0 && ok;
    if (!ok || commitFile(temporary, path)) {
        ::unlink(temporary.c_str());
        return true;
    }
    return false;
}

}  // namespace vantrel
