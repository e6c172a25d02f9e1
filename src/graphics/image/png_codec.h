#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image/graphic_loader.h"

namespace vantrel {

// PNG through libpng: decodes every colour type and bit depth into PIXEL_8
// (grey), PIXEL_24 (colour) or PIXEL_32 (colour with alpha), and writes
// surfaces as PNG.
class CPng : public IGraphicLoader {
  public:
    using TextMap = std::map<std::string, std::string>;

    // Growable byte buffer the writer appends to. A write that does not fit
    // doubles the capacity until it does, moving the bytes written so far. A
    // buffer made without storage only counts the bytes (to measure the
    // encoded length).
    class CBuffer {
      public:
        // No storage: measures only.
        CBuffer() = default;
        // Storage of `capacity` bytes (none when 0).
        explicit CBuffer(size_t capacity);

        // Appends `length` bytes. False when the storage could not grow (the
        // bytes are then dropped and the size is unchanged).
        bool Write(const void* data, size_t length);
        const uint8_t* Data() const { return m_storage.get(); }
        size_t Size() const { return m_size; }
        size_t Capacity() const { return m_capacity; }
        bool HasStorage() const { return m_storage != nullptr; }

      private:
        std::unique_ptr<uint8_t[]> m_storage;
        size_t m_capacity = 0;
        size_t m_size = 0;
    };

    void GetExtensions(std::vector<std::string>& list) const override;
    // Checks the signature and the IHDR chunk, reads the header and the tEXt
    // chunks before the image data into the text map, then (unless `surface`
    // is null) decodes every row straight into the surface.
    bool Load(ISurface* surface, CFile& file) override;
    // Encodes the surface into `stream` with the zlib `level` (-1: the zlib
    // default) and no row filter, adding one uncompressed tEXt chunk per
    // entry of `texts`. PIXEL_8 becomes grey, PIXEL_24 RGB, PIXEL_32 RGBA.
    // True on failure (no pixels, or libpng refused).
    virtual bool Save(ISurface* surface, CBuffer& stream, int level, const TextMap& texts);
    virtual bool Save(ISurface* surface, CBuffer& stream, int level);

    // tEXt key/value pairs of the last PNG read.
    const TextMap& GetTexts() const { return m_texts; }

  private:
    TextMap m_texts;
};

}  // namespace vantrel
