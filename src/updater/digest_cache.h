#pragma once

#include <map>
#include <optional>
#include <string>

namespace vantrel {

// The digests of local files kept between runs: file name (as the server's
// list writes it) to digest text. On disk it is one object of the save
// container without numbered fields, holding the map as an unnumbered
// collection.
class CDigestCache {
  public:
    std::map<std::string, std::string>& entries() { return m_entries; }
    const std::map<std::string, std::string>& entries() const { return m_entries; }

    std::string encode() const;
    // Replaces the entries with those in `bytes`; false (entries unchanged)
    // when the bytes are not a whole cache.
    bool decode(const std::string& bytes);

    // Reads the file; a missing or damaged file leaves the cache empty and
    // returns false.
    bool load(const std::string& path);
    // Writes the file crash-safe, creating its folders. True when failed.
    bool save(const std::string& path) const;

  private:
    std::map<std::string, std::string> m_entries;
};

}  // namespace vantrel
