/*
 * Keeps image loaders in registration order, each with the extensions it claimed when added, and
 * tries them against a file; every bool result here is true on failure. Load and the by-name
 * search both go through LoadFromStart, which rewinds the file so that each loader reads from byte
 * 0.
 */
#include "graphics/image/graphic_loaders.h"

#include <algorithm>
#include <cstdio>

#include "file/file.h"
#include "file/file_factory.h"
#include "file/loader_search.h"

namespace vantrel {

CGraphicLoaders::CGraphicLoaders(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CGraphicLoaders::~CGraphicLoaders() = default;

void CGraphicLoaders::GetExtensions(std::vector<std::string>&) const {}

bool CGraphicLoaders::LoadFromStart(IGraphicLoader& loader, ISurface* surface, CFile& file) {
    // A loader that refused the file may have read past its start; rewinding lets the next one see
    // the signature. A failed seek counts as this loader failing.
    if (file.seek(0, SEEK_SET) != 0) return true;
    return loader.Load(surface, file);
}

bool CGraphicLoaders::Load(ISurface* surface, CFile& file) {
    // The first loader that succeeds ends the loop with false; with no loaders registered the
    // result is true.
    for (const Entry& e : m_loaders)
        if (!LoadFromStart(*e.loader, surface, file)) return false;
    return true;
}

bool CGraphicLoaders::AddLoader(std::shared_ptr<IGraphicLoader> loader) {
    if (!loader) return true;
    // Compares the shared pointers, so two separate instances of the same loader type are both
    // registered.
    for (const Entry& e : m_loaders)
        if (e.loader == loader) return false;
    Entry entry;
    // The extensions are asked for once, here; what GetExtensions would return later is not seen
    // by the search or by CandidateNames.
    loader->GetExtensions(entry.extensions);
    entry.loader = std::move(loader);
    m_loaders.push_back(std::move(entry));
    return false;
}

bool CGraphicLoaders::LoadFile(ISurface* surface, const std::string& name) {
    if (!m_fileFactory) return true;
    return LoadFileFrom(*m_fileFactory, surface, name);
}

std::vector<std::string> CGraphicLoaders::CandidateNames(const std::string& name) const {
    std::vector<std::string> names{name};
    for (const Entry& e : m_loaders)
        for (const std::string& extension : e.extensions) names.push_back(name + "." + extension);
    return names;
}

bool CGraphicLoaders::LoadFileFrom(CFileFactory& files, ISurface* surface,
                                   const std::string& name) {
    return loadByNameWithLoaders(
        files, m_loaders, name,
        [surface](IGraphicLoader& loader, const std::shared_ptr<CFile>& file) {
            return LoadFromStart(loader, surface, *file);
        });
}

}  // namespace vantrel
