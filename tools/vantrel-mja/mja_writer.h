#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/memory_surface.h"

namespace vantrel {

// Writes an `.mja` movie to a stream: the header at once, then each picture
// as it is added, compressed to a colour JPEG and, for movies with alpha, a
// grey JPEG of its alpha channel.
class CMjaWriter {
  public:
    CMjaWriter(std::ostream& out, uint32_t fps, bool withAlpha, int quality);
    // A PIXEL_24 or PIXEL_32 picture (a PIXEL_8 one is taken as grey); its
    // alpha is used when the movie has alpha (opaque for pictures without).
    // True on failure.
    bool Add(CSurface& picture);
    size_t GetFrames() const { return m_frames; }

  private:
    std::ostream& m_out;
    bool m_alpha;
    int m_quality;
    size_t m_frames = 0;
};

// JPEG bytes of `rows` (height rows of width pixels, `components` 4 for
// B, G, R, X or 1 for grey) at `quality`; empty on failure.
std::string EncodeJpeg(const std::vector<const uint8_t*>& rows, int width, int components,
                       int quality);

}  // namespace vantrel
