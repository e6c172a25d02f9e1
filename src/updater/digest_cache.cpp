/*
 * Converts the name-to-digest map to and from the serializer's format, and moves that text between
 * memory and a file on disk.
 */
#include "updater/digest_cache.h"

#include <cstdio>

#include "file/atomic_write.h"
#include "file/serializer.h"

namespace vantrel {

std::string CDigestCache::encode() const {
    CSerializer out;
    out.writeStringMap(0, m_entries);
    return out.finish();
}

bool CDigestCache::decode(const std::string& bytes) {
    CSerializer in;
    if (!in.load(bytes)) return false;
    std::map<std::string, std::string> entries;
    // Parsed into a local map so that a failed decode leaves the entries as they were.
    if (!in.readStringMap(0, entries)) return false;
    m_entries = std::move(entries);
    return true;
}

bool CDigestCache::load(const std::string& path) {
    m_entries.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    // fread returning 0 means end of file or an error; ferror tells the two apart, and on an error
    // the bytes read are not decoded.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed && decode(bytes);
}

bool CDigestCache::save(const std::string& path) const {
    createParentFolders(path);
    return writeFileAtomically(path, encode());
}

}  // namespace vantrel
