#pragma once

#include <string>
#include <vector>

#include "graphics/image/graphic_loader.h"

namespace vantrel {

// The flattened composite image of a Photoshop file: 8-bit RGB with three or
// four channels, raw or PackBits-compressed. Layers are not read.
class CPsdLoader : public IGraphicLoader {
  public:
    void GetExtensions(std::vector<std::string>& list) const override;
    bool Load(ISurface* surface, CFile& file) override;

    // Whether the white matte is removed from partly transparent pixels.
    bool GetUnmatte() const { return m_unmatte; }

  private:
    bool m_unmatte = true;
};

}  // namespace vantrel
