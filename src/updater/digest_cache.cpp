#include "updater/digest_cache.h"

#include <fstream>
#include <iterator>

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
    if (!in.readStringMap(0, entries)) return false;
    m_entries = std::move(entries);
    return true;
}

bool CDigestCache::load(const std::string& path) {
    m_entries.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return false;
    return decode(bytes);
}

bool CDigestCache::save(const std::string& path) const {
    createParentFolders(path);
    return writeFileAtomically(path, encode());
}

}  // namespace vantrel
