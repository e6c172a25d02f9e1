/*
 * Reads a disk file through a C stream held in a reference-counted CStream. Duplicates made with
 * `share` therefore read through one FILE and one file position, and the stream is closed by
 * whichever holder goes last.
 */
#include "file/file.h"

#include <sys/stat.h>

#include "file/disk_path.h"

namespace vantrel {

CFile::CStream::~CStream() {
    if (file) std::fclose(file);
}

CFile::~CFile() = default;

std::unique_ptr<CFile> CFile::duplicate(bool share) const {
    auto copy = std::make_unique<CFile>();
    if (share) shareInto(*copy);
    return copy;
}

void CFile::attachStream(std::FILE* file, const std::string& path) {
    // The qualified call runs the base close even from a subclass, so only this class's stream and
    // path are reset.
    CFile::close();
    m_stream = std::make_shared<CStream>(file);
    m_path = path;
}

void CFile::shareInto(CFile& target) const {
    target.m_stream = m_stream;
    target.m_path = m_path;
}

bool CFile::open(const std::string& path) {
    close();
    std::FILE* file = openDiskFile(path);
    if (!file) return true;
    attachStream(file, path);
    return false;
}

size_t CFile::read(void* buffer, size_t length) {
    std::FILE* file = stream();
    if (!file || length == 0) return 0;
    return std::fread(buffer, 1, length, file);
}

int CFile::seek(long offset, int origin) {
    std::FILE* file = stream();
    if (!file) return -1;
    return std::fseek(file, offset, origin) == 0 ? 0 : -1;
}

long CFile::tell() {
    std::FILE* file = stream();
    if (!file) return -1;
    return std::ftell(file);
}

long CFile::size() {
    std::FILE* file = stream();
    if (!file) return -1;
    struct stat st;
    if (::fstat(fileno(file), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

bool CFile::identity(CFileIdentity& out) {
    std::FILE* file = stream();
    if (!file) return true;
    struct stat st;
    if (::fstat(fileno(file), &st) != 0) return true;
    out = CFileIdentity();
    out.device = uint64_t(st.st_dev);
    out.inode = uint64_t(st.st_ino);
    out.size = int64_t(st.st_size);
    // Seconds and nanoseconds become one count: 5 s and 20 ns give 5000000020. `start` stays 0,
    // and `length` is the whole file.
    out.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.length = int64_t(st.st_size);
    return false;
}

int CFile::close() {
    m_path.clear();
    if (!m_stream) return -1;
    int result = 0;
    // Only the last holder closes the FILE, and it then nulls the pointer so that ~CStream does
    // not close it again. Other holders just drop their reference and get 0.
    if (m_stream.use_count() == 1) {
        result = std::fclose(m_stream->file);
        m_stream->file = nullptr;
    }
    m_stream.reset();
    return result;
}

}  // namespace vantrel
