/*
 * Turns a floating-point canvas into 8-bit rows and writes them as a PNG through libpng. writePng
 * first builds the whole byte buffer in the channel layout that PngKind selects. It then opens the
 * file and passes a table of row pointers to encode, which is the only function that calls libpng,
 * so its setjmp error path unwinds without skipping the caller's cleanup. libpng errors reach the
 * caller's string through the error pointer given at set-up, and writePng closes the file whether
 * or not encoding failed.
 */
#include "png_output.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "canvas.h"

namespace vantrel {

namespace {
// Clamps to 0..1, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// libpng reports errors through a long jump; the message is kept for the caller.
void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    // The jump lands on the setjmp in encode, so control never returns to libpng after an error.
    png_longjmp(png, 1);
}

// Warnings are dropped and print nothing.
void onWarning(png_structp, png_const_charp) {}

// The libpng calls, kept apart from the caller's state because an error
// returns here through a long jump. True on failure.
bool encode(std::FILE* file, int width, int height, int colorType, png_bytepp rows,
            std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng could not start";
        return true;
    }
    // setjmp returns nonzero only when onError jumps back; the structs are then freed, and the
    // message onError stored stays in `error`.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return true;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return false;
}
}  // namespace

bool writePng(const std::string& path, const CCanvas& canvas, PngKind kind, std::string& error) {
    // Bytes per pixel: 4 for Rgba, 3 for Rgb, 1 for Grey. An 800-wide Rgb canvas gives a stride of
    // 2400 bytes.
    const int channels = kind == PngKind::Rgba ? 4 : kind == PngKind::Rgb ? 3 : 1;
    const int colorType = kind == PngKind::Rgba  ? PNG_COLOR_TYPE_RGB_ALPHA
                          : kind == PngKind::Rgb ? PNG_COLOR_TYPE_RGB
                                                 : PNG_COLOR_TYPE_GRAY;
    const size_t stride = static_cast<size_t>(canvas.width()) * channels;
    std::vector<uint8_t> pixels(stride * canvas.height());
    for (int y = 0; y < canvas.height(); ++y) {
        uint8_t* row = pixels.data() + stride * y;
        for (int x = 0; x < canvas.width(); ++x) {
            const CColor& c = canvas.at(x, y);
            switch (kind) {
                case PngKind::Rgba:
                    row[4 * x] = toByte(c.r);
                    row[4 * x + 1] = toByte(c.g);
                    row[4 * x + 2] = toByte(c.b);
                    row[4 * x + 3] = toByte(c.a);
                    break;
                case PngKind::Rgb:
                    // Opaque pictures: whatever is not covered is black.
                    row[3 * x] = toByte(c.r * c.a);
                    row[3 * x + 1] = toByte(c.g * c.a);
                    row[3 * x + 2] = toByte(c.b * c.a);
                    break;
                case PngKind::Grey:
                    // Grey keeps only red times alpha and ignores green and blue; a half-covered
                    // white pixel (r 1, a 0.5) becomes 128.
                    row[x] = toByte(c.r * c.a);
                    break;
            }
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create the file";
        return true;
    }
    std::vector<png_bytep> rows(canvas.height());
    for (int y = 0; y < canvas.height(); ++y) rows[y] = pixels.data() + stride * y;
    bool failed = encode(file, canvas.width(), canvas.height(), colorType, rows.data(), error);
    // An encoding failure keeps its own message; a failed close is reported only when encoding
    // succeeded, since buffered data may first reach the file at fclose.
    if (std::fclose(file) != 0 && !failed) {
        error = "cannot write the file";
        failed = true;
    }
    return failed;
}

}  // namespace vantrel
