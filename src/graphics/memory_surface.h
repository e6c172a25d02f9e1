#pragma once

#include <memory>

#include "graphics/surface.h"

namespace vantrel {

// Surface whose pixels live in one owned, contiguous buffer
// (pitch = bytes per pixel * width). Lock only counts as a change of the
// scene (the caller is about to write); Unlock does nothing.
class CSurface : public ISurface {
  public:
    // Largest buffer Init accepts; bigger requests fail instead of exhausting memory.
    static constexpr size_t kMaxByteSize = size_t(1) << 30;
    // Bytes allocated after the last pixel: vector converters (FFmpeg's
    // colour conversion) write whole blocks of pixels, past the end of the
    // last row when the width is not a multiple of their block.
    static constexpr size_t kTailBytes = 256;

    CSurface() = default;
    ~CSurface() override = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    bool Init(int width, int height, int pixelBits, unsigned flags) override;
    int GetPixelBits() const override { return m_pixelBits; }
    int GetBytesPerPixel() const override { return m_pixelBits == PIXEL_8 ? 1 : 4; }
    int GetPitch() const override { return GetBytesPerPixel() * m_width; }
    size_t GetByteSize() const override;
    void Lock() override;
    void Unlock() override {}
    uint8_t* GetLine(int y) override;
    uint32_t GetPixel(const IPoint& point) const override;
    void Fill(uint32_t value) override;
    void Clear() override;

    // Takes over the pixels, size and format of `from`, which is left without
    // pixels: an image decoded into a plain surface elsewhere becomes this
    // surface's without a copy.
    virtual void Adopt(CSurface& from);

    unsigned GetFlags() const { return m_flags; }
    // Exchanges pixels, size, format and flags with `other` without copying
    // a byte (a movie picture made on another thread becomes this surface's
    // picture). Both count as written (Lock), so a surface that mirrors its
    // pixels elsewhere (a texture) updates that copy before its next draw.
    void SwapPixels(CSurface& other);
    bool HasPixels() const { return m_pixels != nullptr; }
    const uint8_t* GetLine(int y) const;

  protected:
    std::unique_ptr<uint8_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_pixelBits = PIXEL_32;
    unsigned m_flags = 0;
};

class CSurfaceFactory : public ISurfaceFactory {
  public:
    SurfacePtr Create() override { return std::make_shared<CSurface>(); }
};

}  // namespace vantrel
