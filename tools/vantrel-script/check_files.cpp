/*
 * Builds an index of every game file name the engine could open, from the current folder tree, the
 * root archive and archives named after folders, then answers name lookups by running the engine's
 * own loader search against that index instead of the disk. The constructor records each loader
 * kind's extension list and fills the name sets. resolve picks a loader list by kind and wraps the
 * index in a file factory whose files open only when a listed name matches. It then caches each
 * result under its kind and name.
 */
#include "check_files.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/charset.h"
#include "base/text_encoding.h"
#include "file/file_factory.h"
#include "file/loader_search.h"
#include "file/pack_file.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace vantrel {

namespace {

// Lowercases only ASCII A to Z and leaves every other byte as it is; stored keys and looked-up
// names both go through it, so they compare alike.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Folder separators as `/`, without a leading "./".
std::string normal(std::string name) {
    // For example ".\bg\a.png" becomes "./bg/a.png" and then "bg/a.png"; the loop also strips
    // repeated prefixes such as "././".
    std::replace(name.begin(), name.end(), '\\', '/');
    while (name.starts_with("./")) name.erase(0, 2);
    return name;
}

// True when any byte has its high bit set, i.e. the name is not plain ASCII.
bool hasNonAscii(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// A file that "opens" when the game holds its name, without reading anything:
// the loaders' search runs over the listing instead of the disk.
class CListedFile : public CFile {
  public:
    explicit CListedFile(std::function<bool(const std::string&)> holds)
        : m_holds(std::move(holds)) {}
    // Returns false when the listing holds the path, the same false-on-success way readGameFile
    // and the scenario loader's load report results in this program.
    bool open(const std::string& path) override { return !m_holds(path); }

  private:
    std::function<bool(const std::string&)> m_holds;
};

class CListedFileFactory : public CFileFactory {
  public:
    explicit CListedFileFactory(std::function<bool(const std::string&)> holds)
        : m_holds(std::move(holds)) {}
    // Every file made here shares a copy of one predicate, so each candidate the search tries is
    // checked in the mode fixed when the factory was built.
    std::unique_ptr<CFile> create() override { return std::make_unique<CListedFile>(m_holds); }

  private:
    std::function<bool(const std::string&)> m_holds;
};

}  // namespace

CGameFiles::CGameFiles(int charset) : m_charset(charset) {
    // The extension lists of the loaders the engine registers, in its order.
    auto addImage = [this](IGraphicLoader&& loader) {
        CEntry entry;
        loader.GetExtensions(entry.extensions);
        // A placeholder: the search only needs each entry's extensions, and its callback never
        // uses the loader.
        entry.loader = std::make_shared<int>(0);
        m_imageLoaders.push_back(std::move(entry));
    };
    addImage(CPng());
    addImage(CJpg());
    addImage(CPsdLoader());
    auto addSound = [this](ISoundLoader&& loader) {
        CEntry entry;
        loader.getExtensions(entry.extensions);
        entry.loader = std::make_shared<int>(0);
        m_soundLoaders.push_back(std::move(entry));
    };
    addSound(CWaveLoader(nullptr));
    addSound(CVorbisLoader(nullptr));
    // The scenario loader adds ".iet" to a name that does not open.
    m_scenarioLoader.push_back({std::make_shared<int>(0), {"iet"}});
    // A movie layer adds ".mja" to a name that does not open.
    m_movieLoader.push_back({std::make_shared<int>(0), {"mja"}});
    // An entry with no extensions, so kinds without their own list, such as fonts, are searched
    // only as written.
    m_plainLoader.push_back({std::make_shared<int>(0), {}});

    addDiskFiles();
    const std::string root = CPackFile::rootPath();
    // The root archive's entries are listed last, with an empty prefix, so they sit at the top
    // level of the game folder.
    if (!root.empty()) addArchive(root, "");
}

void CGameFiles::addDiskFiles() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    const std::string root = normal(CPackFile::rootPath());
    // An error from opening or advancing the iterator ends the walk; the names found up to then
    // are kept.
    for (auto it = fs::recursive_directory_iterator(here, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Only regular files are listed. Other archives are listed under their name minus four
        // characters ("bg.pfs" gives "bg/"); the root archive is skipped by relative and full
        // path, as the constructor lists it.
        if (!it->is_regular_file(ec)) continue;
        const std::string name = normal(fs::relative(it->path(), here, ec).generic_string());
        m_disk.insert(name);
        // emplace keeps the first name stored for a lowercase key, so of two files differing only
        // in case, one is reported as the actual name.
        m_diskLower.emplace(lower(name), name);
        // Archives named after a folder hold the files of that folder.
        if (lower(name).ends_with(CPackFile::kArchiveExtension) && name != root &&
            normal(it->path().string()) != root)
            addArchive(name, name.substr(0, name.size() - 4) + "/");
    }
}

void CGameFiles::addArchive(const std::string& archivePath, const std::string& prefix) {
    CVantrelPackFile pack;
    std::vector<std::string> names;
    // listArchive returns true on failure; such an archive adds no names and no finding.
    if (pack.listArchive(archivePath, names)) return;
    for (const std::string& entry : names) {
        const std::string name = prefix + normal(entry);
        m_archive.insert(name);
        m_archiveLower.emplace(lower(name), name);
    }
}

std::vector<std::string> CGameFiles::scenarioFiles() const {
    std::vector<std::string> files;
    // An .iet can be both on disk and in an archive, so the merged list is sorted and repeats
    // dropped.
    for (const auto* list : {&m_disk, &m_archive})
        for (const std::string& name : *list)
            if (lower(name).ends_with(".iet")) files.push_back(name);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::string CGameFiles::diskForm(const std::string& name) const {
    // The disk layer also tries a Shift_JIS name in UTF-8.
    if (m_charset == kShiftJis && hasNonAscii(name)) {
        std::string utf8;
        // The converted name is used only when shiftJisToUtf8 returns true; otherwise the name is
        // just normalized.
        if (shiftJisToUtf8(name, utf8)) return normal(utf8);
    }
    return normal(name);
}

bool CGameFiles::contains(const std::string& name, Mode mode, std::string& actual) const {
    const std::string plain = normal(name);
    const std::string disk = diskForm(name);
    switch (mode) {
        case Mode::kExact:
            // Only the disk is tried with the UTF-8 form; archive entries match the name as given.
            return m_disk.count(plain) || m_disk.count(disk) || m_archive.count(plain);
        case Mode::kFolderIgnoringCase:
            // The name as given is tried before its UTF-8 form; a hit stores the listed spelling,
            // so "BG/A.PNG" yields "bg/a.png".
            for (const std::string& form : {plain, disk}) {
                auto it = m_diskLower.find(lower(form));
                if (it != m_diskLower.end()) {
                    actual = it->second;
                    return true;
                }
            }
            return false;
        case Mode::kArchiveIgnoringCase: {
            auto it = m_archiveLower.find(lower(plain));
            if (it == m_archiveLower.end()) return false;
            actual = it->second;
            return true;
        }
    }
    return false;
}

bool CGameFiles::search(const std::string& name, TagValueKind kind, Mode mode,
                        std::string& actual) {
    // The predicate writes through the captured reference, so a case-only hit inside the loader
    // search reaches the caller's actual.
    CListedFileFactory factory([this, mode, &actual](const std::string& candidate) {
        return contains(candidate, mode, actual);
    });
    const std::vector<CEntry>* loaders = &m_plainLoader;
    if (kind == TagValueKind::kImageFile) loaders = &m_imageLoaders;
    if (kind == TagValueKind::kSoundFile) loaders = &m_soundLoaders;
    if (kind == TagValueKind::kScenarioFile) loaders = &m_scenarioLoader;
    if (kind == TagValueKind::kMovieFile) loaders = &m_movieLoader;
    const bool missing = loadByNameWithLoaders(
        factory, *loaders, name, [](const int&, const std::shared_ptr<CFile>&) { return false; });
    return !missing;
}

CGameFiles::CResult CGameFiles::resolve(const std::string& name, TagValueKind kind) {
    const std::string key = std::to_string(static_cast<int>(kind)) + ":" + name;
    auto cached = m_cache.find(key);
    if (cached != m_cache.end()) return cached->second;
    CResult result;
    std::string actual;
    // Passes run from strictest to loosest and the first hit wins; actual stays empty on an exact
    // hit. A name no pass finds stays kMissing and is cached too, so it is not searched again.
    if (search(name, kind, Mode::kExact, actual))
        result.match = Match::kFound;
    else if (search(name, kind, Mode::kFolderIgnoringCase, actual))
        result = {Match::kFolderCaseOnly, actual};
    else if (search(name, kind, Mode::kArchiveIgnoringCase, actual))
        result = {Match::kArchiveCaseOnly, actual};
    m_cache.emplace(key, result);
    return result;
}

}  // namespace vantrel
