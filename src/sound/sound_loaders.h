#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/sound_loader.h"

namespace vantrel {

class CFileFactory;

// Registry of sound loaders. Opens files by name through its file factory and
// picks the loader by extension, then by content, and tries the loaders'
// extensions when the name has none.
class CSoundLoaders : public ISoundLoader {
  public:
    explicit CSoundLoaders(std::shared_ptr<CFileFactory> fileFactory);
    ~CSoundLoaders() override;

    // Appends a loader (owned from then on). True for a null loader; a loader
    // already registered is not added twice (false). (`register` itself is a
    // reserved word in C++.)
    bool registerLoader(std::unique_ptr<ISoundLoader> loader);

    // The registry claims no extension of its own.
    void getExtensions(std::vector<std::string>& list) const override;
    // Tries every loader in registration order, each from the start of the
    // file; the first success wins.
    bool load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;
    // Loads the sound `name`. Search order:
    //  1. the file `name` itself, with the loader claiming its extension
    //     (exact, case-sensitive), then with every other loader by content;
    //  2. `name` + "." + each extension of each loader, in registration order.
    // True when nothing loads.
    bool loadByName(std::unique_ptr<ISound>& sound, const std::string& name);

    const std::shared_ptr<CFileFactory>& fileFactory() const { return m_fileFactory; }

  private:
    struct CEntry {
        std::unique_ptr<ISoundLoader> loader;
        std::vector<std::string> extensions;
    };

    std::shared_ptr<CFileFactory> m_fileFactory;
    std::vector<CEntry> m_loaders;
};

}  // namespace vantrel
