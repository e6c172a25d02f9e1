#pragma once

// How the loader registries (images, sounds) find and decode a game file
// given by name.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/file_factory.h"
#include "file/file_name.h"

namespace vantrel {

// The extension of a game-file name, which may use `\` or `/` between folders
// ("" when there is none).
inline std::string gameFileExtension(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return CFileName(std::move(name)).extension();
}

// Loads the file `name` with one of `loaders` (entries with a `loader`
// pointer and the `extensions` it claims), in this order:
//  1. the file `name` itself, with the loader claiming its extension (exact,
//     case-sensitive), then with every other loader by content;
//  2. `name` + "." + each extension of each loader, in registration order.
// `tryLoad(loader, file)` decodes `file` with one loader, true on failure.
// False as soon as one load succeeds; true when nothing loads.
template <typename Entry, typename TryLoad>
bool loadByNameWithLoaders(CFileFactory& factory, const std::vector<Entry>& loaders,
                           const std::string& name, TryLoad tryLoad) {
    {
        std::shared_ptr<CFile> file = factory.create();
        if (!file->open(name)) {
            const std::string extension = gameFileExtension(name);
            const void* refused = nullptr;
            if (!extension.empty()) {
                for (const Entry& e : loaders) {
                    if (std::find(e.extensions.begin(), e.extensions.end(), extension) ==
                        e.extensions.end())
                        continue;
                    if (!tryLoad(*e.loader, file)) return false;
                    refused = e.loader.get();
                    break;
                }
            }
            // By content. The loader that just refused these bytes would
            // refuse them again, so it is not asked twice.
            for (const Entry& e : loaders) {
                if (e.loader.get() == refused) continue;
                if (!tryLoad(*e.loader, file)) return false;
            }
        }
    }
    for (const Entry& e : loaders) {
        for (const std::string& extension : e.extensions) {
            std::shared_ptr<CFile> file = factory.create();
            if (file->open(name + "." + extension)) continue;
            if (!tryLoad(*e.loader, file)) return false;
        }
    }
    return true;
}

}  // namespace vantrel
