/*
 * Implements the surface that owns one contiguous pixel buffer. Init allocates it, or keeps the
 * current buffer for an overwritten frame of the same shape. Rows are found by multiplying y by
 * the pitch, which is bytes per pixel times width. Every writer calls MarkSceneChanged, directly
 * or through Lock, so the stage draws again. SwapPixels and Adopt move buffers between surfaces
 * without copying pixels.
 */
#include "graphics/memory_surface.h"

#include <cstring>
#include <new>
#include <utility>

#include "debug/log.h"
#include "graphics/scene_generation.h"

namespace vantrel {

void CSurface::Lock() {
    MarkSceneChanged();
}

// Returns true on failure.
bool CSurface::Init(int width, int height, int pixelBits, unsigned flags) {
    MarkSceneChanged();
    // A decoder that overwrites every pixel of a surface of the same size
    // and kind (the next frame of a movie) keeps the buffer it has: a new
    // one would cost its page faults on every frame.
    if ((flags & FLAG_OVERWRITTEN) && m_pixels && width == m_width && height == m_height &&
        pixelBits == m_pixelBits && (flags & ~FLAG_OVERWRITTEN) == m_flags)
        return false;
    // On any failure below, the surface is left without pixels and with size 0x0 but already
    // records the new format and flags.
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
    m_pixelBits = pixelBits;
    m_flags = flags & ~FLAG_OVERWRITTEN;
    if (pixelBits != PIXEL_8 && pixelBits != PIXEL_24 && pixelBits != PIXEL_32) {
        log(1, "surface: invalid pixel format %d", pixelBits);
        return true;
    }
    if (width <= 0 || height <= 0) {
        log(1, "surface: invalid size %dx%d", width, height);
        return true;
    }
    // PIXEL_24 is stored in 4 bytes per pixel like PIXEL_32. The size_t casts keep the product
    // from overflowing int: 16384x16384 at 4 bytes is exactly 2^30 and is still accepted.
    const size_t bytes = size_t(pixelBits == PIXEL_8 ? 1 : 4) * size_t(width) * size_t(height);
    if (bytes > kMaxByteSize) {
        log(1, "surface: %dx%d is too large", width, height);
        return true;
    }
    // A buffer the caller will overwrite stays uninitialised; every other buffer is zero-filled by
    // the value-initialising form.
    uint8_t* buffer = (flags & FLAG_OVERWRITTEN) ? new (std::nothrow) uint8_t[bytes + kTailBytes]
                                                 : new (std::nothrow) uint8_t[bytes + kTailBytes]();
    if (!buffer) {
        log(1, "surface: out of memory for %dx%d", width, height);
        return true;
    }
    m_pixels.reset(buffer);
    m_width = width;
    m_height = height;
    return false;
}

void CSurface::SwapPixels(CSurface& other) {
    // Both surfaces are locked before the swap and unlocked after it, so each counts as written.
    Lock();
    other.Lock();
    std::swap(m_pixels, other.m_pixels);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_pixelBits, other.m_pixelBits);
    std::swap(m_flags, other.m_flags);
    other.Unlock();
    Unlock();
}

void CSurface::Adopt(CSurface& from) {
    MarkSceneChanged();
    m_pixels = std::move(from.m_pixels);
    m_width = from.m_width;
    m_height = from.m_height;
    m_pixelBits = from.m_pixelBits;
    m_flags = from.m_flags;
    // The moved-from pointer is null; from keeps its format and flags but reports size 0x0.
    from.m_width = 0;
    from.m_height = 0;
}

size_t CSurface::GetByteSize() const {
    return size_t(GetBytesPerPixel()) * size_t(m_width) * size_t(m_height);
}

uint8_t* CSurface::GetLine(int y) {
    if (!m_pixels) return nullptr;
    // y must lie in 0..height-1; it is used directly as a row index.
    return m_pixels.get() + size_t(y) * size_t(GetPitch());
}

const uint8_t* CSurface::GetLine(int y) const {
    if (!m_pixels) return nullptr;
    return m_pixels.get() + size_t(y) * size_t(GetPitch());
}

uint32_t CSurface::GetPixel(const IPoint& point) const {
    const uint8_t* row = GetLine(point.GetY());
    // A surface without pixels reads as 0xFFFFFFFF.
    if (!row) return 0xFFFFFFFFu;
    if (m_pixelBits == PIXEL_8) return row[point.GetX()];
    uint32_t v;
    // memcpy reads the 4 bytes without an alignment requirement, in native byte order.
    std::memcpy(&v, row + size_t(point.GetX()) * 4, 4);
    return v;
}

void CSurface::Fill(uint32_t value) {
    MarkSceneChanged();
    if (!m_pixels) return;
    if (m_pixelBits == PIXEL_8) {
        // An 8-bit fill uses only the low byte of value.
        std::memset(m_pixels.get(), int(value & 0xFF), GetByteSize());
        return;
    }
    if (m_pixelBits != PIXEL_24 && m_pixelBits != PIXEL_32) return;
    uint8_t* p = m_pixels.get();
    const size_t count = size_t(m_width) * size_t(m_height);
    // Each pixel is written as all 4 bytes of value, PIXEL_24 included.
    for (size_t i = 0; i < count; ++i) std::memcpy(p + i * 4, &value, 4);
}

void CSurface::Clear() {
    MarkSceneChanged();
    // Only the pixel bytes are zeroed; the tail bytes after them keep their contents.
    if (m_pixels) std::memset(m_pixels.get(), 0, GetByteSize());
}

}  // namespace vantrel
