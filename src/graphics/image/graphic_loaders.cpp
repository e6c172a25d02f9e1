#include "graphics/image/graphic_loaders.h"

#include <algorithm>
#include <cstdio>

#include "file/file.h"
#include "file/file_factory.h"
#include "file/file_name.h"

namespace vantrel {

namespace {
// The extension of a game-file name, which may use `\` or `/` between folders.
std::string ExtensionOf(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return CFileName(std::move(name)).extension();
}
}  // namespace

CGraphicLoaders::CGraphicLoaders(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CGraphicLoaders::~CGraphicLoaders() = default;

void CGraphicLoaders::GetExtensions(std::vector<std::string>&) const {}

bool CGraphicLoaders::LoadFromStart(IGraphicLoader& loader, ISurface* surface, CFile& file) {
    if (file.seek(0, SEEK_SET) != 0) return true;
    return loader.Load(surface, file);
}

bool CGraphicLoaders::Load(ISurface* surface, CFile& file) {
    for (const Entry& e : m_loaders)
        if (!LoadFromStart(*e.loader, surface, file)) return false;
    return true;
}

bool CGraphicLoaders::AddLoader(std::shared_ptr<IGraphicLoader> loader) {
    if (!loader) return true;
    for (const Entry& e : m_loaders)
        if (e.loader == loader) return false;
    Entry entry;
    loader->GetExtensions(entry.extensions);
    entry.loader = std::move(loader);
    m_loaders.push_back(std::move(entry));
    return false;
}

bool CGraphicLoaders::LoadFile(ISurface* surface, const std::string& name) {
    if (!m_fileFactory) return true;
    {
        std::unique_ptr<CFile> file = m_fileFactory->create();
        if (!file->open(name)) {
            const std::string extension = ExtensionOf(name);
            const IGraphicLoader* refused = nullptr;
            if (!extension.empty()) {
                for (const Entry& e : m_loaders) {
                    if (std::find(e.extensions.begin(), e.extensions.end(), extension) ==
                        e.extensions.end())
                        continue;
                    if (!LoadFromStart(*e.loader, surface, *file)) return false;
                    refused = e.loader.get();
                    break;
                }
            }
            // By content. The loader that just refused these bytes would refuse
            // them again, so it is not asked twice.
            for (const Entry& e : m_loaders) {
                if (e.loader.get() == refused) continue;
                if (!LoadFromStart(*e.loader, surface, *file)) return false;
            }
        }
    }
    for (const Entry& e : m_loaders) {
        for (const std::string& extension : e.extensions) {
            std::unique_ptr<CFile> file = m_fileFactory->create();
            if (file->open(name + "." + extension)) continue;
            if (!LoadFromStart(*e.loader, surface, *file)) return false;
        }
    }
    return true;
}

}  // namespace vantrel
