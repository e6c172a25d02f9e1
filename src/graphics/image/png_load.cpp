// PNG decoding. libpng reports errors by longjmp, so everything that runs
// between setjmp and a possible jump lives in ReadPng, which owns no object
// with a destructor; the state it fills belongs to the caller.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "debug/log.h"
#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/png_fast.h"

namespace vantrel {

namespace {

// Bytes are taken from the file in blocks of this size: libpng asks for a few
// bytes at a time around every chunk.
constexpr size_t kReadBlock = 64 * 1024;
// Ancillary chunks (texts, palettes, unknown chunks) kept per image; later
// ones are skipped with a warning. Real images carry a handful.
constexpr png_uint_32 kMaxCachedChunks = 1000;

struct ReadState {
    CFile* file = nullptr;
    uint8_t* block = nullptr;  // kReadBlock bytes
    size_t blockStart = 0;     // unread bytes of the block: [blockStart, blockEnd)
    size_t blockEnd = 0;
    ISurface* surface = nullptr;
    CPng::TextMap* texts = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    bool initialised = false;
    bool locked = false;
    // Largest block libpng may allocate: the file's size plus kAllocationSlack.
    size_t allocationLimit = 0;
};

// libpng's own buffers (rows, zlib state) beyond the file's bytes.
constexpr size_t kAllocationSlack = 1 << 20;

// libpng allocates a chunk's whole length before reading it. A block larger
// than the file itself (plus slack for libpng's rows) is refused: libpng then
// skips the chunk with a warning, reaches the end of the file and fails.
png_voidp LimitedMalloc(png_structp png, png_alloc_size_t size) {
    const auto* state = static_cast<const ReadState*>(png_get_mem_ptr(png));
    if (state && size > state->allocationLimit) return nullptr;
    return std::malloc(size);
}

void LimitedFree(png_structp, png_voidp block) {
    std::free(block);
}

void ReadError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    log(1, "画像 %s を読めません (PNG): %s", state->file->path().c_str(), message);
    png_longjmp(png, 1);
}

void ReadWarning(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    log(3, "画像 %s (PNG): %s", state->file->path().c_str(), message);
}

void ReadBytes(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    while (length > 0) {
        if (state->blockStart == state->blockEnd) {
            if (length >= kReadBlock) {
                // Large requests go straight to the caller's buffer.
                if (state->file->read(data, length) != length) break;
                return;
            }
            state->blockStart = 0;
            state->blockEnd = state->file->read(state->block, kReadBlock);
            if (state->blockEnd == 0) break;
        }
        size_t part = state->blockEnd - state->blockStart;
        if (part > length) part = length;
        std::memcpy(data, state->block + state->blockStart, part);
        state->blockStart += part;
        data += part;
        length -= part;
    }
    if (length > 0) png_error(png, "ファイルが途中で切れています");
}

// Deflate cannot shrink data by more than about 1032:1, so a file smaller
// than this cannot hold the rows its header claims.
bool TooSmallForRows(CFile& file, png_uint_32 width, png_uint_32 height, int channels, int depth) {
    const long size = file.size();
    if (size < 0) return true;
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(channels) * uint64_t(depth) + 7) / 8;
    const uint64_t raw = uint64_t(height) * (rowBytes + 1);
    return uint64_t(size) * 1032 + 1032 < raw;
}

// Chooses the output transformations for the colour type; returns the
// surface format, or -1 for an unsupported combination.
int SetTransformations(png_structp png, png_infop info, int colorType, int depth) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return -1;
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            if (depth == 16) png_set_strip_16(png);
            return ISurface::PIXEL_8;
        case PNG_COLOR_TYPE_RGB:
            if (depth != 8 && depth != 16) return -1;
            if (depth == 16) png_set_strip_16(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_set_bgr(png);
            return ISurface::PIXEL_24;
        case PNG_COLOR_TYPE_PALETTE: {
            if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return -1;
            // Expands a tRNS chunk into alpha as well.
            png_set_palette_to_rgb(png);
            png_set_bgr(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS)) return ISurface::PIXEL_32;
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            return ISurface::PIXEL_24;
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            if (depth != 8 && depth != 16) return -1;
            if (depth == 16) png_set_strip_16(png);
            png_set_gray_to_rgb(png);
            png_set_bgr(png);
            return ISurface::PIXEL_32;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            if (depth != 8 && depth != 16) return -1;
            if (depth == 16) png_set_strip_16(png);
            png_set_bgr(png);
            return ISurface::PIXEL_32;
        default:
            return -1;
    }
}

bool ReadPng(png_structp png, png_infop info, ReadState& state) {
    if (setjmp(png_jmpbuf(png))) return true;
    png_set_read_fn(png, &state, ReadBytes);
    png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
    // No chunk is larger than the file that holds it (see LimitedMalloc); the
    // same limit bounds what a compressed text or colour profile may inflate to.
    png_set_chunk_malloc_max(png, png_alloc_size_t(state.allocationLimit - kAllocationSlack + 1));
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);

    state.texts->clear();
    png_textp texts = nullptr;
    int count = 0;
    if (png_get_text(png, info, &texts, &count) > 0) {
        for (int i = 0; i < count; ++i) {
            if (texts[i].compression != PNG_TEXT_COMPRESSION_NONE || !texts[i].key) continue;
            (*state.texts)[texts[i].key].assign(texts[i].text ? texts[i].text : "",
                                                texts[i].text ? texts[i].text_length : 0);
        }
    }
    if (!state.surface) return false;

    const int format = SetTransformations(png, info, colorType, depth);
    if (format < 0) {
        log(1, "画像 %s は対応していない PNG 形式です (色の型 %d、%d ビット)",
            state.file->path().c_str(), colorType, depth);
        return true;
    }
    if (width > png_uint_32(kMaxImageDimension) || height > png_uint_32(kMaxImageDimension)) {
        log(1, "画像 %s は大きすぎます (%ux%u)", state.file->path().c_str(), width, height);
        return true;
    }
    if (TooSmallForRows(*state.file, width, height, png_get_channels(png, info), depth)) {
        log(1, "画像 %s のデータが大きさ (%ux%u) に対して足りません", state.file->path().c_str(),
            width, height);
        return true;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t expectedRow = size_t(width) * (format == ISurface::PIXEL_8 ? 1 : 4);
    if (png_get_rowbytes(png, info) != expectedRow) png_error(png, "unexpected row size");

    // Every byte of every row is decoded, so the new pixels are not cleared first.
    if (state.surface->Init(int(width), int(height), format, ISurface::FLAG_OVERWRITTEN))
        return true;
    state.initialised = true;
    state.surface->Lock();
    state.locked = true;
    state.rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        (*state.rows)[y] = state.surface->GetLine(int(y));
        if (!(*state.rows)[y]) png_error(png, "surface has no pixels");
    }
    png_read_image(png, state.rows->data());
    png_read_end(png, nullptr);
    state.surface->Unlock();
    state.locked = false;
    return false;
}

}  // namespace

void CPng::GetExtensions(std::vector<std::string>& list) const {
    list.push_back("png");
    list.push_back("PNG");
}

bool CPng::Load(ISurface* surface, CFile& file) {
    uint8_t head[16];
    if (file.read(head, sizeof head) != sizeof head) return true;
    static const uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
    if (std::memcmp(head, kSignature, 4) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return true;
    if (file.seek(0, SEEK_SET) != 0) return true;
    // The common shapes decode faster through a whole-buffer inflate; the
    // rest (and anything it does not trust) through libpng.
    // VANTREL_PNG_DECODER=libpng sends every picture through libpng.
    const char* decoder = std::getenv("VANTREL_PNG_DECODER");
    const bool libpngOnly = decoder && std::strcmp(decoder, "libpng") == 0;
    if (surface && !libpngOnly && DecodeCommonPng(surface, file, m_texts)) return false;

    std::vector<png_bytep> rows;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kReadBlock]);
    if (!block) return true;
    const long fileSize = file.size();
    if (fileSize < 0) return true;
    ReadState state;
    state.allocationLimit = size_t(fileSize) + kAllocationSlack;
    state.file = &file;
    state.block = block.get();
    state.surface = surface;
    state.texts = &m_texts;
    state.rows = &rows;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, ReadError,
                                               ReadWarning, &state, LimitedMalloc, LimitedFree);
    if (!png) return true;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return true;
    }
    const bool failed = ReadPng(png, info, state);
    if (state.locked) surface->Unlock();
    // Rows a failed decode did not reach are cleared, as a plain Init leaves them.
    if (failed && state.initialised) surface->Clear();
    png_destroy_read_struct(&png, &info, nullptr);
    return failed;
}

}  // namespace vantrel
