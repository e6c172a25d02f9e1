#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/graphic_loader.h"

namespace vantrel {

// JPEG through libjpeg-turbo. Colour images decode straight into the surface
// rows as B, G, R, X pixels; a second, greyscale JPEG of the same size may
// supply the alpha channel (used by movie frames).
class CJpg : public IGraphicLoader {
  public:
    void GetExtensions(std::vector<std::string>& list) const override;
    // Reads the whole file into memory and decodes it without alpha.
    bool Load(ISurface* surface, CFile& file) override;
    // Decodes `data`; with `alphaData`, that image's grey levels become the
    // alpha channel (PIXEL_32), else a colour image gives PIXEL_24 and a grey
    // one PIXEL_8. True on failure.
    virtual bool Decode(ISurface* surface, const uint8_t* data, size_t size,
                        const uint8_t* alphaData, size_t alphaSize);

  private:
    // The alpha plane, kept between calls and grown when too small.
    std::vector<uint8_t> m_alphaBuffer;
    // Name used in messages: the file being loaded, or "JPEG" for data.
    std::string m_name = "JPEG";
};

}  // namespace vantrel
