#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/geometry.h"

namespace vantrel {

// A rectangle of pixels. 32-bit pixels are stored as the bytes B, G, R, A
// (the little-endian value 0xAARRGGBB), colour not premultiplied; rows run
// top-down and row y starts y * pitch bytes into the buffer.
class ISurface : public ISize {
  public:
    enum PIXEL_BITS {
        PIXEL_8 = 0,   // one byte per pixel: alpha or grey (masks, rules, glyph coverage)
        PIXEL_24 = 1,  // four bytes per pixel, colour only: the fourth byte is not alpha
        PIXEL_32 = 2,  // four bytes per pixel with alpha
    };
    // Init flag: the surface is a render target (pixels may live on the GPU).
    static constexpr unsigned FLAG_RENDER_TARGET = 1;
    // Init flag: the caller writes every pixel before anything reads one (an
    // image decoder), so the new pixels need not be cleared first.
    static constexpr unsigned FLAG_OVERWRITTEN = 2;

    // Discards the old pixels and allocates new ones. True on failure, which
    // leaves the surface without pixels.
    virtual bool Init(int width, int height, int pixelBits, unsigned flags) = 0;
    virtual int GetPixelBits() const = 0;
    // 1 for PIXEL_8, else 4.
    virtual int GetBytesPerPixel() const = 0;
    virtual int GetPitch() const = 0;
    // Bytes per pixel * width * height: the figure the surface cache counts.
    virtual size_t GetByteSize() const = 0;
    // Bracket direct pixel access through GetLine.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Address of row y; null when there are no pixels.
    virtual uint8_t* GetLine(int y) = 0;
    // The pixel at the point (one byte for PIXEL_8), 0xFFFFFFFF when there are
    // no pixels. The point must lie inside.
    virtual uint32_t GetPixel(const IPoint& point) const = 0;
    // Every pixel set to value (its low byte for PIXEL_8).
    virtual void Fill(uint32_t value) = 0;
    // Every byte of every row set to 0.
    virtual void Clear() = 0;
};

using SurfacePtr = std::shared_ptr<ISurface>;

class ISurfaceFactory {
  public:
    virtual ~ISurfaceFactory() = default;
    // A new surface without pixels, of the back end the factory belongs to.
    virtual SurfacePtr Create() = 0;
};

}  // namespace vantrel
