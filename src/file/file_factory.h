#pragma once

#include <memory>

#include "file/file.h"

namespace vantrel {

// Hands out unopened file objects; decoders receive a factory and use open,
// read, seek, tell and size only.
class CFileFactory {
  public:
    virtual ~CFileFactory();
    // A new plain disk file.
    virtual std::unique_ptr<CFile> create();
};

// Hands out pack files, which read game data from disk or from archives.
class CVantrelPackFileFactory : public CFileFactory {
  public:
    ~CVantrelPackFileFactory() override;
    // A new CVantrelPackFile.
    std::unique_ptr<CFile> create() override;
};

}  // namespace vantrel
