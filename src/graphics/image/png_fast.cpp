#include "graphics/image/png_fast.h"

#include <libdeflate.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "graphics/image/graphic_loader.h"

namespace vantrel {

namespace {

// Inflated rows up to this size take the whole-buffer path (sprites,
// buttons, characters, a 1280x720 background). Larger pictures stream
// through libpng, which holds one row: the whole-buffer path would hold the
// compressed and the inflated picture besides the surface, megabytes of
// fresh pages whose first touch costs more than the faster inflate saves.
constexpr size_t kMaxRawBytes = size_t(4) << 20;
// The longest keyword a tEXt chunk may carry.
constexpr size_t kMaxKeyword = 79;
// Pictures with more texts than this are left to libpng, which caps what it
// keeps of them.
constexpr size_t kMaxTexts = 32;
// Chunks other than the image data that the fast path reads; a larger one
// (a colour profile, a long text) is left to libpng.
constexpr size_t kMaxOtherChunk = 64 * 1024;

uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Header {
    uint32_t width = 0, height = 0;
    int colorType = 0;
    int channels = 0;  // bytes per pixel of the inflated rows (8-bit samples)
};

struct Chunks {
    Header header;
    uint8_t* idat = nullptr;  // room for the whole file
    size_t idatSize = 0;
    uint8_t palette[768] = {};
    size_t paletteEntries = 0;
    uint8_t alpha[256] = {};  // tRNS of a palette picture
    size_t alphaEntries = 0;
    bool hasAlpha = false;
    std::vector<std::pair<std::string, std::string>> texts;
};

// Bytes of the inflated rows: a filter byte and the samples of each row.
size_t RawSize(const Header& h) {
    return size_t(h.height) * (size_t(h.width) * size_t(h.channels) + 1);
}

int ChannelsOf(int colorType) {
    switch (colorType) {
        case 0:
            return 1;  // grey
        case 2:
            return 3;  // RGB
        case 3:
            return 1;  // palette
        case 4:
            return 2;  // grey + alpha
        case 6:
            return 4;  // RGBA
        default:
            return 0;
    }
}

// Walks the chunks after the signature, reading each from the file (the
// image data straight into its buffer); false for anything the fast path
// does not take (libpng then decides what it is).
bool ReadChunks(CFile& file, size_t fileSize, Chunks& out) {
    size_t at = 8;
    bool seenIdat = false, idatEnded = false, seenEnd = false;
    std::vector<uint8_t> small;
    while (at + 12 <= fileSize) {
        uint8_t head[8];
        if (file.read(head, 8) != 8) return false;
        const uint32_t length = ReadBe32(head);
        if (length > fileSize - at - 12) return false;
        const uint8_t* type = head + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        uint8_t* data;
        if (name == "IDAT") {
            if (idatEnded) return false;
            seenIdat = true;
            data = out.idat + out.idatSize;
            out.idatSize += length;
        } else {
            if (length > kMaxOtherChunk) return false;
            small.resize(length);
            data = small.data();
        }
        uint8_t crc[4];
        if (file.read(data, length) != length || file.read(crc, 4) != 4) return false;
        if (libdeflate_crc32(libdeflate_crc32(0, type, 4), data, length) != ReadBe32(crc))
            return false;
        if (at == 8) {
            if (name != "IHDR" || length != 13) return false;
            Header& h = out.header;
            h.width = ReadBe32(data);
            h.height = ReadBe32(data + 4);
            h.colorType = data[9];
            h.channels = ChannelsOf(h.colorType);
            // 8-bit samples, deflate, adaptive filters, no interlacing.
            if (data[8] != 8 || h.channels == 0 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;
            // Decided before the image data is read: a picture too large for
            // this path costs libpng's decode only, not a read more.
            if (h.width == 0 || h.height == 0 || h.width > uint32_t(kMaxImageDimension) ||
                h.height > uint32_t(kMaxImageDimension) || RawSize(h) > kMaxRawBytes)
                return false;
        } else if (name != "IDAT") {
            if (seenIdat) idatEnded = true;
            if (name == "IEND") {
                seenEnd = true;
                break;
            }
            if (name == "PLTE") {
                if (out.paletteEntries || seenIdat || length == 0 || length % 3 != 0 ||
                    length > 768)
                    return false;
                std::memcpy(out.palette, data, length);
                out.paletteEntries = length / 3;
            } else if (name == "tRNS") {
                if (out.header.colorType == 3) {
                    if (out.hasAlpha || seenIdat || !out.paletteEntries || length == 0 ||
                        length > out.paletteEntries)
                        return false;
                    std::memcpy(out.alpha, data, length);
                    out.alphaEntries = length;
                    out.hasAlpha = true;
                }
            } else if (name == "tEXt") {
                // Texts after the image data are not kept, as with libpng.
                if (!seenIdat) {
                    if (out.texts.size() >= kMaxTexts) return false;
                    const void* zero = std::memchr(data, 0, length);
                    if (!zero) return false;
                    const size_t keyLength = size_t(static_cast<const uint8_t*>(zero) - data);
                    if (keyLength == 0 || keyLength > kMaxKeyword) return false;
                    out.texts.emplace_back(
                        std::string(reinterpret_cast<const char*>(data), keyLength),
                        std::string(reinterpret_cast<const char*>(data) + keyLength + 1,
                                    length - keyLength - 1));
                }
            } else if ((type[0] & 0x20) == 0) {
                return false;  // another critical chunk
            }
        }
        at += 12 + size_t(length);
    }
    if (!seenEnd || !seenIdat) return false;
    if (out.header.colorType == 3 && !out.paletteEntries) return false;
    return true;
}

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes the row filters in place. `previous` is null for the first row.
bool Unfilter(uint8_t* row, const uint8_t* previous, size_t length, int bpp) {
    const int filter = row[-1];
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (size_t i = size_t(bpp); i < length; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            return true;
        case 2:
            if (previous)
                for (size_t i = 0; i < length; ++i) row[i] = uint8_t(row[i] + previous[i]);
            return true;
        case 3:
            for (size_t i = 0; i < length; ++i) {
                const int left = i >= size_t(bpp) ? row[i - bpp] : 0;
                const int up = previous ? previous[i] : 0;
                row[i] = uint8_t(row[i] + ((left + up) >> 1));
            }
            return true;
        case 4:
            for (size_t i = 0; i < length; ++i) {
                const int left = i >= size_t(bpp) ? row[i - bpp] : 0;
                const int up = previous ? previous[i] : 0;
                const int upLeft = previous && i >= size_t(bpp) ? previous[i - bpp] : 0;
                row[i] = uint8_t(row[i] + Paeth(left, up, upLeft));
            }
            return true;
        default:
            return false;
    }
}

// One unfiltered row into the surface's layout: grey stays one byte, the
// rest becomes BGRA (opaque where the picture has no alpha). False when a
// palette index has no entry.
bool ConvertRow(const Chunks& c, const uint8_t* in, uint8_t* out) {
    const uint32_t width = c.header.width;
    switch (c.header.colorType) {
        case 0:
            std::memcpy(out, in, width);
            return true;
        case 2:
            for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 0xFF;
            }
            return true;
        case 3:
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                const size_t index = in[x];
                if (index >= c.paletteEntries) return false;
                const uint8_t* rgb = c.palette + 3 * index;
                out[0] = rgb[2];
                out[1] = rgb[1];
                out[2] = rgb[0];
                out[3] = index < c.alphaEntries ? c.alpha[index] : 0xFF;
            }
            return true;
        case 4:
            for (uint32_t x = 0; x < width; ++x, in += 2, out += 4) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = in[1];
            }
            return true;
        default:
            for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
            return true;
    }
}

}  // namespace

bool DecodeCommonPng(ISurface* surface, CFile& file, CPng::TextMap& texts) {
    const long size = file.size();
    if (!surface || size < 8 + 25 + 12 || file.seek(8, SEEK_SET) != 0) return false;
    std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[size_t(size)]);
    if (!compressed) return false;
    Chunks c;
    c.idat = compressed.get();
    const bool read = ReadChunks(file, size_t(size), c);
    if (file.seek(0, SEEK_SET) != 0 || !read) return false;
    const Header& h = c.header;
    const size_t stride = size_t(h.width) * size_t(h.channels);
    const size_t rawSize = RawSize(h);

    std::unique_ptr<uint8_t[]> inflated(new (std::nothrow) uint8_t[rawSize]);
    if (!inflated) return false;
    uint8_t* const raw = inflated.get();
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return false;
    size_t used = 0, produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(inflater, c.idat, c.idatSize, raw, rawSize, &used, &produced);
    libdeflate_free_decompressor(inflater);
    compressed.reset();
    if (result != LIBDEFLATE_SUCCESS || used != c.idatSize || produced != rawSize) return false;

    // Every filter byte is checked before the surface changes.
    for (uint32_t y = 0; y < h.height; ++y)
        if (raw[size_t(y) * (stride + 1)] > 4) return false;

    const int format = h.colorType == 0                                        ? ISurface::PIXEL_8
                       : h.colorType == 2 || (h.colorType == 3 && !c.hasAlpha) ? ISurface::PIXEL_24
                                                                               : ISurface::PIXEL_32;
    // A palette index without an entry is libpng's to judge; the rows are
    // checked before the surface is touched.
    if (h.colorType == 3) {
        for (uint32_t y = 0; y < h.height; ++y) {
            uint8_t* row = raw + size_t(y) * (stride + 1) + 1;
            Unfilter(row, y ? row - stride - 1 : nullptr, stride, h.channels);
            for (size_t x = 0; x < stride; ++x)
                if (row[x] >= c.paletteEntries) return false;
        }
    }
    if (surface->Init(int(h.width), int(h.height), format, ISurface::FLAG_OVERWRITTEN))
        return false;
    surface->Lock();
    std::vector<uint8_t*> lines(h.height);
    for (uint32_t y = 0; y < h.height; ++y) {
        lines[y] = surface->GetLine(int(y));
        if (!lines[y]) {
            surface->Unlock();
            return false;
        }
    }
    for (uint32_t y = 0; y < h.height; ++y) {
        uint8_t* row = raw + size_t(y) * (stride + 1) + 1;
        if (h.colorType != 3) Unfilter(row, y ? row - stride - 1 : nullptr, stride, h.channels);
        ConvertRow(c, row, lines[y]);
    }
    surface->Unlock();
    texts.clear();
    for (auto& [key, value] : c.texts) texts[key] = std::move(value);
    return true;
}

}  // namespace vantrel
