#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/image/graphic_loader.h"

namespace vantrel {

class CFileFactory;

// Registry of image loaders. Opens files by name through its file factory
// and picks the loader by extension, by content, and by trying the loaders'
// extensions when the file does not exist under the bare name.
class CGraphicLoaders : public IGraphicLoader {
  public:
    explicit CGraphicLoaders(std::shared_ptr<CFileFactory> fileFactory);
    ~CGraphicLoaders() override;

    // The registry claims no extension of its own.
    void GetExtensions(std::vector<std::string>& list) const override;
    // Tries every loader in registration order, each from the start of the
    // file; the first success ends the search.
    bool Load(ISurface* surface, CFile& file) override;
    // Appends a loader. True for a null loader; a loader already registered
    // is not added again (false).
    bool AddLoader(std::shared_ptr<IGraphicLoader> loader);
    // Loads the image `name` into `surface`. Search order:
    //  1. the file `name` itself, with the loader claiming its extension
    //     (exact, case-sensitive), then with every loader by content;
    //  2. `name` + "." + each extension of each loader, in registration order.
    // True when nothing loads.
    bool LoadFile(ISurface* surface, const std::string& name);
    // The same search through another file factory (files held in memory).
    bool LoadFileFrom(CFileFactory& files, ISurface* surface, const std::string& name);
    // Every file name that search may open, in its order: `name`, then
    // `name` + "." + each extension of each loader.
    std::vector<std::string> CandidateNames(const std::string& name) const;

    const std::shared_ptr<CFileFactory>& GetFileFactory() const { return m_fileFactory; }

  private:
    struct Entry {
        std::shared_ptr<IGraphicLoader> loader;
        std::vector<std::string> extensions;
    };
    static bool LoadFromStart(IGraphicLoader& loader, ISurface* surface, CFile& file);

    std::shared_ptr<CFileFactory> m_fileFactory;
    std::vector<Entry> m_loaders;
};

}  // namespace vantrel
