#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/tag_parameters.h"

namespace vantrel {

// The files of a game as the engine sees them from its game folder (the
// current folder): files on disk, the root archive's entries and the entries
// of the archives named after folders (bg.pfs holds bg\...). Names are kept
// with `/` between folders.
class CGameFiles {
  public:
    // How a name resolves.
    enum class Match {
        kFound,
        // Only on disk, and only with another letter case: the engine finds it
        // from a folder on Linux, never from an archive.
        kFolderCaseOnly,
        // Only in an archive with another letter case: the engine does not find it.
        kArchiveCaseOnly,
        kMissing,
    };
    struct CResult {
        Match match = Match::kMissing;
        std::string actual;  // the name that matched ignoring case
    };

    // Lists the current folder and its archives; `charset` is the scenario
    // character set (Shift_JIS names are also looked for in UTF-8 on disk).
    explicit CGameFiles(int charset);

    // Every scenario file (".iet", any letter case) on disk and in the
    // archives, a name held by both only once, sorted.
    std::vector<std::string> scenarioFiles() const;

    // Resolves a file named in a scenario the way the engine's loader of that
    // kind searches (images and sounds with or without the loaders'
    // extensions, scenarios with ".iet" added, fonts as written).
    CResult resolve(const std::string& name, TagValueKind kind);

  private:
    struct CEntry {
        std::shared_ptr<int> loader;  // stands for the loader; never called
        std::vector<std::string> extensions;
    };
    enum class Mode { kExact, kFolderIgnoringCase, kArchiveIgnoringCase };

    void addDiskFiles();
    void addArchive(const std::string& archivePath, const std::string& prefix);
    bool contains(const std::string& name, Mode mode, std::string& actual) const;
    bool search(const std::string& name, TagValueKind kind, Mode mode, std::string& actual);
    std::string diskForm(const std::string& name) const;

    int m_charset;
    std::unordered_set<std::string> m_disk;
    std::unordered_set<std::string> m_archive;
    std::unordered_map<std::string, std::string> m_diskLower;
    std::unordered_map<std::string, std::string> m_archiveLower;
    std::vector<CEntry> m_imageLoaders;
    std::vector<CEntry> m_soundLoaders;
    std::vector<CEntry> m_movieLoader;
    std::vector<CEntry> m_scenarioLoader;
    std::vector<CEntry> m_plainLoader;
    std::unordered_map<std::string, CResult> m_cache;
};

}  // namespace vantrel
