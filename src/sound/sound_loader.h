#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sound/sound.h"

namespace vantrel {

class CFile;

// Makes the decoder of one sound format.
class ISoundLoader {
  public:
    virtual ~ISoundLoader() = default;
    // Appends the file-name extensions (without the dot) this loader claims.
    virtual void getExtensions(std::vector<std::string>& list) const = 0;
    // Creates a decoder and opens it on `file` (read from its start). True on
    // failure, and `sound` is then empty.
    virtual bool load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) = 0;
};

}  // namespace vantrel
