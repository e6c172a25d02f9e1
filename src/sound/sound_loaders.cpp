#include "sound/sound_loaders.h"

#include <algorithm>

#include "file/file.h"
#include "file/file_factory.h"

namespace vantrel {

namespace {

// The text after the last dot of the file name ("" when there is none).
std::string extensionOf(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot + 1);
}

}  // namespace

CSoundLoaders::CSoundLoaders(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CSoundLoaders::~CSoundLoaders() = default;

bool CSoundLoaders::registerLoader(std::unique_ptr<ISoundLoader> loader) {
    if (!loader) return true;
    for (const CEntry& e : m_loaders)
        if (e.loader == loader) return false;
    CEntry entry;
    loader->getExtensions(entry.extensions);
    entry.loader = std::move(loader);
    m_loaders.push_back(std::move(entry));
    return false;
}

void CSoundLoaders::getExtensions(std::vector<std::string>&) const {}

bool CSoundLoaders::load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    for (const CEntry& e : m_loaders)
        if (!e.loader->load(sound, file)) return false;
    sound.reset();
    return true;
}

bool CSoundLoaders::loadByName(std::unique_ptr<ISound>& sound, const std::string& name) {
    sound.reset();
    if (!m_fileFactory) return true;
    std::shared_ptr<CFile> file = m_fileFactory->create();
    if (!file->open(name)) {
        const std::string extension = extensionOf(name);
        const ISoundLoader* refused = nullptr;
        if (!extension.empty()) {
            for (const CEntry& e : m_loaders) {
                if (std::find(e.extensions.begin(), e.extensions.end(), extension) ==
                    e.extensions.end())
                    continue;
                if (!e.loader->load(sound, file)) return false;
                refused = e.loader.get();
                break;
            }
        }
        // By content. The loader that just refused these bytes would refuse
        // them again, so it is not asked twice.
        for (const CEntry& e : m_loaders) {
            if (e.loader.get() == refused) continue;
            if (!e.loader->load(sound, file)) return false;
        }
    }
    for (const CEntry& e : m_loaders) {
        for (const std::string& extension : e.extensions) {
            std::shared_ptr<CFile> candidate = m_fileFactory->create();
            if (candidate->open(name + "." + extension)) continue;
            if (!e.loader->load(sound, candidate)) return false;
        }
    }
    sound.reset();
    return true;
}

}  // namespace vantrel
