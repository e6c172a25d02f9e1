// links: vantrel_image vantrel_graphics vantrel_file pkg:spng pkg:libdeflate pkg:zlib pkg:libpng
//
// Which PNG decoder to use: libpng with zlib (what the engine uses) against
// libspng, on the demo game's pictures and two generated 1920x1080 ones
// (RGBA and RGB). Both decode from memory into the engine's output layout
// (BGRA, or one grey byte per pixel), so the times compare like for like and
// the pixels are compared byte for byte. A third column times inflating the
// picture's compressed data alone with zlib and with libdeflate: the share of
// a decode that a faster inflater could save (libpng and libspng both
// inflate through zlib, so libdeflate would need a PNG reader of our own).
// The last columns are the engine's own loader (CPng::Load from a file into
// a surface) before and after its whole-buffer path for the common shapes:
// forced through libpng (VANTREL_PNG_DECODER=libpng) and as it runs.
// Times are the median of kRepetitions decodes, in milliseconds of this
// thread's processor time.
// Usage: bench_png_libraries [FOLDER OF PNG FILES]
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/photo_pixels.h"
#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"

namespace {

constexpr int kRepetitions = 15;

struct Decoded {
    std::vector<uint8_t> pixels;
    bool grey = false;
    bool failed = false;
};

// libpng with the engine's transformations: grey stays one byte, everything
// else becomes BGRA (opaque filler where there is no alpha), 16 bits strip.
void ReadFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<std::pair<const uint8_t*, size_t>*>(png_get_io_ptr(png));
    if (length > source->second) png_error(png, "short");
    std::memcpy(data, source->first, length);
    source->first += length;
    source->second -= length;
}

bool DecodeLibpngInto(png_structp png, png_infop info, Decoded& out, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return true;
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, colorType;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (depth == 16) png_set_strip_16(png);
    out.grey = colorType == PNG_COLOR_TYPE_GRAY;
    if (out.grey) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    } else {
        if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        const bool alpha =
            (colorType & PNG_COLOR_MASK_ALPHA) ||
            (colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS));
        if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * (out.grey ? 1 : 4);
    out.pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return false;
}

Decoded DecodeLibpng(const std::string& file) {
    Decoded out;
    std::pair<const uint8_t*, size_t> source(reinterpret_cast<const uint8_t*>(file.data()),
                                             file.size());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, ReadFromMemory);
    std::vector<png_bytep> rows;
    out.failed = DecodeLibpngInto(png, info, out, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// libspng decodes to RGBA8 (or G8 for 8-bit grey); the engine's BGRA needs
// a swap of red and blue afterwards, which is counted in its time.
Decoded DecodeSpng(const std::string& file) {
    Decoded out;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx, &ihdr)) {
        out.failed = true;
        spng_ctx_free(ctx);
        return out;
    }
    out.grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
    int format = SPNG_FMT_RGBA8;
    if (out.grey) format = ihdr.bit_depth == 8 ? SPNG_FMT_G8 : SPNG_FMT_G8;
    size_t size = 0;
    if (spng_decoded_image_size(ctx, format, &size)) {
        out.failed = true;
        spng_ctx_free(ctx);
        return out;
    }
    out.pixels.resize(size);
    out.failed = spng_decode_image(ctx, out.pixels.data(), size, format, SPNG_DECODE_TRNS) != 0;
    spng_ctx_free(ctx);
    if (!out.grey)
        for (size_t i = 0; i + 3 < out.pixels.size(); i += 4)
            std::swap(out.pixels[i], out.pixels[i + 2]);
    return out;
}

// The zlib stream of the IDAT chunks and the size it inflates to.
struct Compressed {
    std::string stream;
    size_t raw = 0;
};

Compressed IdatStream(const std::string& file) {
    Compressed out;
    uint32_t width = 0, height = 0;
    int channels = 0, depth = 0;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + at;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(at);
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            width = be32(at + 8);
            height = be32(at + 12);
            depth = static_cast<uint8_t>(file[at + 16]);
            const int color = static_cast<uint8_t>(file[at + 17]);
            channels = color == 0 ? 1 : color == 2 ? 3 : color == 3 ? 1 : color == 4 ? 2 : 4;
        } else if (type == "IDAT") {
            out.stream.append(file, at + 8, length);
        }
        at += 12 + size_t(length);
    }
    out.raw = size_t(height) * ((size_t(width) * size_t(channels) * size_t(depth) + 7) / 8 + 1);
    return out;
}

// Processor time of this thread: on a machine shared with other work, what
// the decode itself cost.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double MedianMs(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRepetitions; ++i) {
        const double start = ThreadMs();
        run();
        times.push_back(ThreadMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void AppendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// A photograph-like 1920x1080 picture with mild noise, encoded by libpng at
// its default settings.
std::string GeneratedPicture(int channels) {
    constexpr int kW = 1920, kH = 1080;
    const std::vector<uint8_t> px = vantrel::bench::PhotoPixels(kW, kH, channels);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, kW, kH, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kH; ++y) png_write_row(png, &px[size_t(y) * kW * size_t(channels)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The engine's loader on `path`, through libpng alone or as it runs.
double EngineMs(const std::filesystem::path& path, bool libpngOnly) {
    if (libpngOnly) ::setenv("VANTREL_PNG_DECODER", "libpng", 1);
    const double ms = MedianMs([&] {
        vantrel::CFile file;
        vantrel::CSurface surface;
        vantrel::CPng png;
        if (file.open(path.string()) || png.Load(&surface, file)) std::abort();
    });
    ::unsetenv("VANTREL_PNG_DECODER");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pictures;
    pictures.emplace_back("generated 1080p RGBA", GeneratedPicture(4));
    pictures.emplace_back("generated 1080p RGB", GeneratedPicture(3));
    // The demo's pictures: the folder given, else found from the source path.
    const std::filesystem::path demo =
        argc > 1
            ? std::filesystem::path(argv[1])
            : std::filesystem::path(__FILE__).parent_path().parent_path() / "examples/demo/image";
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(demo))
        for (const auto& entry : std::filesystem::directory_iterator(demo))
            if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        pictures.emplace_back(path.filename().string(),
                              std::string(std::istreambuf_iterator<char>(in), {}));
    }

    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    double totalPng = 0, totalSpng = 0, totalZlib = 0, totalDeflate = 0, totalBefore = 0,
           totalAfter = 0;
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / "vantrel-bench-png.png";
    bool allIdentical = true;
    std::printf("%-24s %9s %9s %6s %5s %9s %9s %6s %9s %9s %6s\n", "picture", "libpng", "libspng",
                "ratio", "same", "zlib", "libdeflt", "ratio", "before", "after", "ratio");
    for (const auto& picture : pictures) {
        // Named references, not a structured binding: the lambdas below
        // capture `file`, which clang 14 does not allow for a binding.
        const auto& name = picture.first;
        const auto& file = picture.second;
        const Decoded a = DecodeLibpng(file), b = DecodeSpng(file);
        const bool same = !a.failed && !b.failed && a.pixels == b.pixels;
        allIdentical = allIdentical && same;
        const double png = MedianMs([&] { DecodeLibpng(file); });
        const double spng = MedianMs([&] { DecodeSpng(file); });
        const Compressed idat = IdatStream(file);
        // Room for the inflated rows (interlaced pictures need a little more
        // than the plain row count); both inflaters must give the same bytes.
        std::vector<uint8_t> raw(idat.raw * 2 + 1024), check(raw.size());
        uLongf zlibLength = raw.size();
        const bool zlibOk = uncompress(check.data(), &zlibLength,
                                       reinterpret_cast<const Bytef*>(idat.stream.data()),
                                       idat.stream.size()) == Z_OK;
        size_t deflateLength = 0;
        const bool deflateOk =
            libdeflate_zlib_decompress(inflater, idat.stream.data(), idat.stream.size(), raw.data(),
                                       raw.size(), &deflateLength) == LIBDEFLATE_SUCCESS &&
            zlibOk && deflateLength == zlibLength &&
            std::equal(raw.begin(), raw.begin() + long(deflateLength), check.begin());
        if (!deflateOk) {
            std::printf("%-24s inflaters disagree or failed\n", name.c_str());
            return 1;
        }
        const double zlib = MedianMs([&] {
            uLongf length = raw.size();
            uncompress(raw.data(), &length, reinterpret_cast<const Bytef*>(idat.stream.data()),
                       idat.stream.size());
        });
        const double deflate = MedianMs([&] {
            size_t length = 0;
            libdeflate_zlib_decompress(inflater, idat.stream.data(), idat.stream.size(), raw.data(),
                                       raw.size(), &length);
        });
        std::ofstream(scratch, std::ios::binary) << file;
        const double before = EngineMs(scratch, true), after = EngineMs(scratch, false);
        totalBefore += before;
        totalAfter += after;
        totalPng += png;
        totalSpng += spng;
        totalZlib += zlib;
        totalDeflate += deflate;
        std::printf("%-24s %9.3f %9.3f %6.2f %5s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f\n",
                    name.c_str(), png, spng, spng / png, same ? "yes" : "NO", zlib, deflate,
                    deflate / zlib, before, after, after / before);
    }
    libdeflate_free_decompressor(inflater);
    std::filesystem::remove(scratch);
    std::printf("%-24s %9.3f %9.3f %6.2f %5s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f\n", "all",
                totalPng, totalSpng, totalSpng / totalPng, allIdentical ? "yes" : "NO", totalZlib,
                totalDeflate, totalDeflate / totalZlib, totalBefore, totalAfter,
                totalAfter / totalBefore);
    return allIdentical ? 0 : 1;
}
