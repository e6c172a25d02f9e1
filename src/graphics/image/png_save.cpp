// PNG encoding. As in decoding, the code between setjmp and a possible
// longjmp from libpng (WritePng) owns no object with a destructor.
#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "debug/log.h"
#include "graphics/image/png_codec.h"

namespace vantrel {

namespace {

// Carries what WritePng and WriteBytes need through libpng's I/O pointer; `locked` tells Save
// whether a jump out of WritePng left the surface locked.
struct WriteState {
    ISurface* surface = nullptr;
    CPng::CBuffer* stream = nullptr;
    std::vector<png_text>* texts = nullptr;
    int level = Z_DEFAULT_COMPRESSION;
    bool locked = false;
};

// Only logs; WriteErrorJump adds the jump, because a libpng error callback must not return.
void WriteError(png_structp, png_const_charp message) {
    log(1, "PNG を書き出せません: %s", message);
}

// Error callback given to libpng: after logging it jumps back to the setjmp in WritePng, which
// then returns true.
[[noreturn]] void WriteErrorJump(png_structp png, png_const_charp message) {
    WriteError(png, message);
    png_longjmp(png, 1);
}

void WriteWarning(png_structp, png_const_charp message) {
    log(3, "PNG の書き出し: %s", message);
}

// A failed append to the buffer becomes png_error, so the encode stops through the same jump as
// any libpng error.
void WriteBytes(png_structp png, png_bytep data, size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    if (!state->stream->Write(data, length)) png_error(png, "out of memory");
}

// Returns true on failure. PIXEL_8 is written as grey, PIXEL_24 as RGB and anything else (only
// PIXEL_32 gets past Save) as RGBA, all at 8 bits per channel without interlacing.
bool WritePng(png_structp png, png_infop info, WriteState& state) {
    if (setjmp(png_jmpbuf(png))) return true;
    ISurface* surface = state.surface;
    png_set_write_fn(png, &state, WriteBytes, nullptr);
    // Rows are written unfiltered, so deflate alone compresses them at `level`.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, state.level);
    const int format = surface->GetPixelBits();
    const int colorType = format == ISurface::PIXEL_8    ? PNG_COLOR_TYPE_GRAY
                          : format == ISurface::PIXEL_24 ? PNG_COLOR_TYPE_RGB
                                                         : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(surface->GetWidth()), png_uint_32(surface->GetHeight()), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!state.texts->empty())
        png_set_text(png, info, state.texts->data(), int(state.texts->size()));
    png_write_info(png, info);
    // Surface pixels are stored B, G, R, so png_set_bgr puts them back in PNG order. A PIXEL_24
    // row holds four bytes per pixel, like the rows the loader checks for, so the filler setting
    // drops the fourth byte of each pixel.
    if (format != ISurface::PIXEL_8) png_set_bgr(png);
    if (format == ISurface::PIXEL_24) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // `locked` is set right after Lock so that a png_error inside the row loop still gets the
    // surface unlocked by Save.
    surface->Lock();
    state.locked = true;
    for (int y = 0; y < surface->GetHeight(); ++y) {
        png_bytep row = surface->GetLine(y);
        if (!row) png_error(png, "surface has no pixels");
        png_write_row(png, row);
    }
    png_write_end(png, info);
    surface->Unlock();
    state.locked = false;
    return false;
}

}  // namespace

// Same as the overload with texts, but writes no tEXt chunks.
bool CPng::Save(ISurface* surface, CBuffer& stream, int level) {
    return Save(surface, stream, level, TextMap());
}

bool CPng::Save(ISurface* surface, CBuffer& stream, int level, const TextMap& texts) {
    // True means nothing was written: no surface, an empty one, or a pixel format with no PNG
    // colour type here.
    if (!surface || surface->GetWidth() <= 0 || surface->GetHeight() <= 0) return true;
    const int format = surface->GetPixelBits();
    if (format != ISurface::PIXEL_8 && format != ISurface::PIXEL_24 && format != ISurface::PIXEL_32)
        return true;

    // A tEXt key is 1 to 79 bytes without NUL; other keys are left out.
    std::vector<png_text> chunks;
    for (const auto& [key, text] : texts) {
        if (key.empty() || key.size() > 79 || key.find('\0') != std::string::npos) {
            log(1, "PNG の tEXt のキーが正しくないので書きません: \"%s\"", key.c_str());
            continue;
        }
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        // The chunks point into the strings of `texts`, which outlive WritePng because the map is
        // held by the caller for the whole call.
        chunk.key = const_cast<char*>(key.c_str());
        chunk.text = const_cast<char*>(text.c_str());
        chunk.text_length = text.size();
        chunks.push_back(chunk);
    }

    // Lives outside WritePng so that its `locked` flag is still readable after a longjmp.
    WriteState state;
    state.surface = surface;
    state.stream = &stream;
    state.texts = &chunks;
    state.level = level;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, WriteErrorJump, WriteWarning);
    if (!png) return true;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return true;
    }
    const bool failed = WritePng(png, info, state);
    // Set only when a jump left the surface locked between Lock and Unlock in WritePng.
    if (state.locked) surface->Unlock();
    png_destroy_write_struct(&png, &info);
    return failed;
}

}  // namespace vantrel
