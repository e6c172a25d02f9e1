#pragma once

#include <string>
#include <vector>

#include "graphics/surface.h"

namespace vantrel {

class CFile;

// Largest width or height any loader accepts; bigger headers are refused
// before pixels are allocated.
constexpr int kMaxImageDimension = 16384;

// Decodes one image format into a surface.
class IGraphicLoader {
  public:
    virtual ~IGraphicLoader() = default;
    // Appends the file-name extensions (without the dot) this loader claims.
    virtual void GetExtensions(std::vector<std::string>& list) const = 0;
    // Reads the image from the file's current position and Inits `surface`
    // with it. True on failure; the surface is then left as Init left it.
    virtual bool Load(ISurface* surface, CFile& file) = 0;
};

}  // namespace vantrel
