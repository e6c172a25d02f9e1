/*
 * Keeps the registered sound loaders in order, each with the extensions it claimed at
 * registration, and turns loading by content or by name into a walk over them.
 */
#include "sound/sound_loaders.h"

#include "file/loader_search.h"

namespace vantrel {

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
    // Each loader gets the same shared file; a failing loader leaves sound empty before the next
    // one is tried.
    for (const CEntry& e : m_loaders)
        if (!e.loader->load(sound, file)) return false;
    sound.reset();
    return true;
}

bool CSoundLoaders::loadByName(std::unique_ptr<ISound>& sound, const std::string& name) {
    sound.reset();
    if (!m_fileFactory) return true;
    // loadByNameWithLoaders reports success as false, as the loaders themselves do.
    if (!loadByNameWithLoaders(*m_fileFactory, m_loaders, name,
                               [&sound](ISoundLoader& loader, const std::shared_ptr<CFile>& file) {
                                   return loader.load(sound, file);
                               }))
        return false;
    sound.reset();
    return true;
}

}  // namespace vantrel
