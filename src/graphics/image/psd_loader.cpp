/*
 * Reads the flattened image of a PSD file into a surface whose rows hold four bytes per pixel in
 * B, G, R, A order. Load checks the header, skips three length-prefixed sections, reads the
 * compression word and checks that the rest of the file can hold the claimed size. It then reads
 * that rest into memory and writes each channel plane into its own byte of every pixel, either
 * copied raw or unpacked row by row from PackBits. Finally the alpha byte is either unmatted or
 * forced to 255. Load returns true on failure.
 */
#include "graphics/image/psd_loader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "debug/log.h"
#include "file/file.h"

namespace vantrel {

namespace {

// Destination byte of each channel in a B, G, R, A pixel: red, green, blue, alpha.
constexpr int kChannelByte[4] = {2, 1, 0, 3};

// PSD stores its numbers big-endian.
uint32_t Big16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool ReadExactly(CFile& file, void* buffer, size_t length) {
    return file.read(buffer, length) == length;
}

// Skips a section given by its 4-byte length; false when it runs past the end.
bool SkipSection(CFile& file, long fileSize) {
    uint8_t length[4];
    if (!ReadExactly(file, length, 4)) return false;
    const long position = file.tell();
    // Compared in 64 bits, so a length near 4 GiB cannot wrap. A section longer than the bytes
    // left after its length field is refused before any seek happens.
    if (position < 0 || uint64_t(Big32(length)) > uint64_t(fileSize - position)) return false;
    return file.seek(long(Big32(length)), SEEK_CUR) == 0;
}

// `plane` holds width × height bytes row by row. Each byte goes to byte `offset` of a four-byte
// destination pixel.
void StorePlaneRaw(ISurface& surface, const uint8_t* plane, int width, int height, int offset) {
    for (int y = 0; y < height; ++y) {
        uint8_t* line = surface.GetLine(y);
        const uint8_t* source = plane + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) line[size_t(x) * 4 + size_t(offset)] = source[x];
    }
}

// Unpacks one PackBits row from [p, end) into the channel byte of a surface
// row. Output past the row width is dropped; a run cut short by the row's end
// stops the row.
void UnpackRow(const uint8_t* p, const uint8_t* end, uint8_t* line, int width, int offset) {
    // A header below 128 copies the next header + 1 bytes. Any other header repeats the next byte
    // 257 − header times, so 254 gives 3 copies and 129 gives 128. Literal bytes past `width` are
    // still consumed, so the input stays aligned.
    int x = 0;
    while (p < end && x < width) {
        const int header = *p++;
        if (header < 128) {
            int count = header + 1;
            for (; count > 0 && p < end; --count, ++p, ++x)
                if (x < width) line[size_t(x) * 4 + size_t(offset)] = *p;
            // A literal run cut short by `end` means the row's data is damaged, so the rest of the
            // row stays as Init left it.
            if (count > 0) return;
        } else {
            if (p >= end) return;
            const uint8_t value = *p++;
            for (int count = 257 - header; count > 0 && x < width; --count, ++x)
                line[size_t(x) * 4 + size_t(offset)] = value;
        }
    }
}

// Decodes the PackBits data, whose row table gives each row's byte count.
// False when the table or the rows run past the data.
bool UnpackAll(ISurface& surface, const uint8_t* data, size_t size, int width, int height,
               int channels) {
    // The table holds one 2-byte count per row, channel by channel. With height 100 and 4 channels
    // it has 400 entries, and row data starts at byte 800. Dividing `size` by 2 avoids overflowing
    // rows × 2.
    const size_t rows = size_t(height) * size_t(channels);
    if (size / 2 < rows) return false;
    size_t position = rows * 2;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            const size_t length = Big16(data + (size_t(c) * size_t(height) + size_t(y)) * 2);
            // `position` never passes `size`, so this subtraction cannot wrap.
            if (length > size - position) return false;
            UnpackRow(data + position, data + position + length, surface.GetLine(y), width,
                      kChannelByte[c]);
            position += length;
        }
    }
    return true;
}

// Removes the white matte from partly transparent pixels:
// c = (c - 255) * 256 / alpha + 255, clamped to 0..255.
void Unmatte(ISurface& surface, int width, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = surface.GetLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const int alpha = p[3];
            if (alpha == 0 || alpha == 255) continue;
            for (int i = 0; i < 3; ++i) {
                // Example: alpha 128 and a stored value of 191 give (−64 × 256) / 128 + 255 = 127.
                // Division truncates toward zero.
                int c = ((int(p[i]) - 255) * 256) / alpha + 255;
                p[i] = uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
            }
        }
    }
}

// An alpha channel that is zero everywhere counts as absent, and the image is then shown opaque.
bool AnyAlpha(ISurface& surface, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = surface.GetLine(y);
        for (int x = 0; x < width; ++x)
            if (p[size_t(x) * 4 + 3] != 0) return true;
    }
    return false;
}

void MakeOpaque(ISurface& surface, int width, int height) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = surface.GetLine(y);
        for (int x = 0; x < width; ++x) p[size_t(x) * 4 + 3] = 255;
    }
}

}  // namespace

void CPsdLoader::GetExtensions(std::vector<std::string>& list) const {
    list.push_back("psd");
    list.push_back("PSD");
}

bool CPsdLoader::Load(ISurface* surface, CFile& file) {
    uint8_t header[26];
    if (!ReadExactly(file, header, sizeof header) || std::memcmp(header, "8BPS", 4) != 0)
        return true;
    const char* name = file.path().c_str();
    // Fixed header offsets: a 4-byte signature and a 2-byte version, 6 reserved bytes, then the
    // channels, height, width, depth and mode fields.
    const uint32_t channels = Big16(header + 12);
    const uint32_t height = Big32(header + 14);
    const uint32_t width = Big32(header + 18);
    const uint32_t depth = Big16(header + 22);
    const uint32_t mode = Big16(header + 24);
    if ((channels != 3 && channels != 4) || depth != 8 || mode != 3) {
        log(1, "画像 %s は対応していない PSD 形式です (%u チャンネル、%u ビット、カラーモード %u)",
            name, channels, depth, mode);
        return true;
    }
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageDimension) ||
        height > uint32_t(kMaxImageDimension)) {
        log(1, "画像 %s の大きさ (%ux%u) は扱えません", name, width, height);
        return true;
    }
    const long fileSize = file.size();
    uint8_t compression[2];
    if (fileSize < 0 || !SkipSection(file, fileSize) || !SkipSection(file, fileSize) ||
        !SkipSection(file, fileSize) || !ReadExactly(file, compression, 2)) {
        log(1, "画像 %s (PSD) が途中で切れています", name);
        return true;
    }
    const uint32_t method = Big16(compression);
    if (method != 0 && method != 1) {
        log(1, "画像 %s は対応していない PSD の圧縮形式です (%u)", name, method);
        return true;
    }
    const long position = file.tell();
    // Everything after the compression word. If tell fails, this is 0, which the size check below
    // rejects.
    const size_t rest = position < 0 ? 0 : size_t(fileSize - position);
    const size_t planeSize = size_t(width) * size_t(height);
    // Raw planes must all be there. Packed rows need the row table and two
    // bytes per run of at most 129 pixels.
    const size_t packedRow = 2 + (size_t(width) + 128) / 129 * 2;
    // This is a lower bound for packed data. Width 300 needs (300 + 128) / 129 = 3 runs, so 2 + 6
    // = 8 bytes per row.
    const size_t needed =
        method == 0 ? planeSize * channels : size_t(height) * channels * packedRow;
    if (rest < needed) {
        log(1, "画像 %s (PSD) のデータが大きさ (%ux%u) に対して足りません", name, width, height);
        return true;
    }
    // Without a surface the header is only validated, and the call still reports failure.
    if (!surface) return true;
    const int w = int(width), h = int(height);
    // Flags 0 leaves the new pixels cleared, so short packed rows end in zeros.
    if (surface->Init(w, h, channels == 3 ? ISurface::PIXEL_24 : ISurface::PIXEL_32, 0))
        return true;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[rest]);
    if (!data || !ReadExactly(file, data.get(), rest)) return true;

    surface->Lock();
    bool ok = surface->GetLine(0) != nullptr;
    if (ok && method == 0) {
        // Plane c starts at c × planeSize. Channels 0 to 3 land in the red, green, blue and alpha
        // bytes.
        for (uint32_t c = 0; c < channels; ++c)
            StorePlaneRaw(*surface, data.get() + c * planeSize, w, h, kChannelByte[c]);
    } else if (ok) {
        ok = UnpackAll(*surface, data.get(), rest, w, h, int(channels));
        if (!ok) log(1, "画像 %s (PSD) の圧縮データが壊れています", name);
    }
    if (ok) {
        // A three-channel image, or one whose alpha is all zero, gets every alpha byte set to 255.
        const bool alpha = channels == 4 && AnyAlpha(*surface, w, h);
        if (alpha && m_unmatte) Unmatte(*surface, w, h);
        if (!alpha) MakeOpaque(*surface, w, h);
    }
    surface->Unlock();
    // The surface is unlocked on every path after Lock, and the result is true when decoding
    // failed.
    return !ok;
}

}  // namespace vantrel
