/*
 * Serves reads from byte vectors that a CMemoryFileSet holds by exact, case-sensitive name. open
 * shares the set's vector, and each CMemoryFile keeps its own position over it.
 */
#include "file/memory_file.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

FileBytes CMemoryFileSet::find(const std::string& name) const {
    const auto it = m_files.find(name);
    return it == m_files.end() ? nullptr : it->second;
}

std::unique_ptr<CFile> CMemoryFile::duplicate(bool share) const {
    auto copy = std::make_unique<CMemoryFile>(m_set);
    if (share) {
        // Unlike a shared CFile, the copy gets its own position, starting where this one stands,
        // so reads on one do not move the other.
        copy->m_bytes = m_bytes;
        copy->m_path = m_path;
        copy->m_position = m_position;
    }
    return copy;
}

bool CMemoryFile::open(const std::string& path) {
    close();
    FileBytes bytes = m_set ? m_set->find(path) : nullptr;
    if (!bytes) return true;
    m_bytes = std::move(bytes);
    m_path = path;
    return false;
}

size_t CMemoryFile::read(void* buffer, size_t length) {
    // A position at or past the end, which seek allows, reads nothing.
    if (!m_bytes || m_position >= m_bytes->size()) return 0;
    const size_t count = std::min(length, m_bytes->size() - m_position);
    std::memcpy(buffer, m_bytes->data() + m_position, count);
    m_position += count;
    return count;
}

int CMemoryFile::seek(long offset, int origin) {
    if (!m_bytes) return -1;
    long base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<long>(m_position);
    else if (origin == SEEK_END)
        base = static_cast<long>(m_bytes->size());
    else if (origin != SEEK_SET)
        return -1;
    const long target = base + offset;
    // Only a negative target fails, and it leaves the position unchanged. For example, SEEK_END
    // with -4 on 10 bytes gives position 6.
    if (target < 0) return -1;
    m_position = static_cast<size_t>(target);
    return 0;
}

long CMemoryFile::tell() {
    return m_bytes ? static_cast<long>(m_position) : -1;
}

long CMemoryFile::size() {
    return m_bytes ? static_cast<long>(m_bytes->size()) : -1;
}

int CMemoryFile::close() {
    if (!m_bytes) return -1;
    m_bytes.reset();
    m_path.clear();
    m_position = 0;
    return 0;
}

}  // namespace vantrel
