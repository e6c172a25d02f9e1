#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "file/memory_file.h"

namespace vantrel {

class CFileFactory;
class CGraphicLoaders;

// The game files that loading one image by name may read, held in memory:
// every name the loader search may open (the bare name, then the name with
// each loader's extensions), whether it opened, what it was (its identity)
// and, for those that opened, its bytes. A decoder on another thread loads
// the image from these bytes exactly as the search would from the files.
struct CImageFiles {
    struct Candidate {
        std::string name;
        bool present = false;
        CFileIdentity identity;
    };
    std::vector<Candidate> candidates;
    std::shared_ptr<CMemoryFileSet> files = std::make_shared<CMemoryFileSet>();
    size_t byteCount = 0;
};

// Reads the candidates of `name` through the registry's file factory (on the
// thread that owns the file layer). True, with nothing worth decoding, when
// no candidate opens, when one cannot be read whole or identified, or when
// they hold more than `limit` bytes together.
bool readImageFiles(CGraphicLoaders& loaders, const std::string& name, size_t limit,
                    CImageFiles& out);

// Whether opening the candidates again finds the same files: the same ones
// present, with the same identities. An image decoded from the bytes read
// then is what loading it now would give.
bool imageFilesUnchanged(CFileFactory& factory, const CImageFiles& files);

}  // namespace vantrel
