// links: vantrel_image vantrel_graphics vantrel_file
// Decoding a 1920x1080 PNG (RGBA) and JPEG through the engine's loaders
// (CGraphicLoaders::LoadFile: open by name, read, decode into a new surface)
// against the bare libpng / libjpeg decode of the same bytes, already in
// memory, into a new buffer with the same output format and settings. Ends
// with the ratio of each pair, by median and by fastest repetition (target:
// at most 1.05).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/paired_benchmarks.h"
#include "common/photo_pixels.h"
#include "file/file_factory.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "graphics/memory_surface.h"

namespace {

using namespace vantrel;
using vantrel::bench::Fastest;

constexpr int kW = 1920;
constexpr int kH = 1080;

std::vector<uint8_t> Picture(int channels) {
    return bench::PhotoPixels(kW, kH, channels);
}

// libpng write callback. It appends each encoded block to the std::string registered as the io
// pointer.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Encodes the picture as non-interlaced 8-bit RGBA. Each row is 1920 * 4 = 7680 bytes.
std::string EncodePng() {
    const std::vector<uint8_t> px = Picture(4);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < kH; ++y) png_write_row(png, const_cast<png_bytep>(&px[size_t(y) * kW * 4]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string EncodeJpeg() {
    const std::vector<uint8_t> px = Picture(3);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kW;
    cinfo.image_height = kH;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so that field has to be set before this call.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&px[size_t(cinfo.next_scanline) * kW * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the output buffer with malloc, so it is copied into the string and
    // then freed with free.
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The shared fixture: a temporary folder with both encoded files on disk, the same bytes kept in
// memory, and a loader set with PNG, JPEG and PSD loaders.
struct Fixture {
    std::filesystem::path folder;
    std::string png, jpeg;
    std::string pngPath, jpegPath;
    std::shared_ptr<CGraphicLoaders> loaders;

    Fixture() {
        char pattern[] = "/tmp/vantrel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        png = EncodePng();
        jpeg = EncodeJpeg();
        pngPath = (folder / "picture.png").string();
        jpegPath = (folder / "picture.jpg").string();
        std::ofstream(pngPath, std::ios::binary) << png;
        std::ofstream(jpegPath, std::ios::binary) << jpeg;
        loaders = std::make_shared<CGraphicLoaders>(std::make_shared<CVantrelPackFileFactory>());
        loaders->AddLoader(std::make_shared<CPng>());
        loaders->AddLoader(std::make_shared<CJpg>());
        loaders->AddLoader(std::make_shared<CPsdLoader>());
    }
    // The folder and both files are removed when the static fixture is destroyed at exit.
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// The fixture is built on first use. main also passes a callback that calls Data(), so encoding
// can happen before any timed run.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

// Each iteration opens, reads and decodes the named file into a new surface. Reading its last line
// keeps the decode from being optimised away.
void LoadThroughLoaders(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        CSurface surface;
        if (Data().loaders->LoadFile(&surface, path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(surface.GetLine(kH - 1));
    }
    // Items are pixels: 1920 * 1080 = 2,073,600 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_Png_LoadFile(benchmark::State& state) {
    LoadThroughLoaders(state, Data().pngPath);
}
// Adds a min statistic computed by Fastest beside the framework's own aggregates. The other
// benchmarks here add the same.
BENCHMARK(BM_Png_LoadFile)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_Jpeg_LoadFile(benchmark::State& state) {
    LoadThroughLoaders(state, Data().jpegPath);
}
BENCHMARK(BM_Jpeg_LoadFile)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The engine's JPEG decode alone, from the bytes in memory (what movie frames use).
void BM_Jpeg_Decode(benchmark::State& state) {
    const std::string& bytes = Data().jpeg;
    CJpg jpg;
    for (auto _ : state) {
        CSurface surface;
        if (jpg.Decode(&surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                       nullptr, 0))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(surface.GetLine(kH - 1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Jpeg_Decode)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// A read cursor over the in-memory PNG bytes.
struct MemoryReader {
    const std::string* bytes;
    size_t position;
};

// Copies the next length bytes libpng asks for and advances the cursor.
void ReadMemory(png_structp png, png_bytep data, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

void BM_Png_BareLibpng(benchmark::State& state) {
    const std::string& bytes = Data().png;
    std::vector<png_bytep> rows(kH);
    for (auto _ : state) {
        // A new four-bytes-per-pixel buffer each iteration, as the engine allocates a new surface
        // per load.
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(kW) * kH * 4]);
        for (int y = 0; y < kH; ++y) rows[size_t(y)] = pixels.get() + size_t(y) * kW * 4;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        MemoryReader reader{&bytes, 0};
        png_set_read_fn(png, &reader, ReadMemory);
        png_read_info(png, info);
        // Output is in BGRA order rather than RGBA.
        png_set_bgr(png);
        png_set_interlace_handling(png);
        // libpng needs this after setting transforms and before png_read_image.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels[size_t(kW) * kH * 4 - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Png_BareLibpng)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void BM_Jpeg_BareLibjpeg(benchmark::State& state) {
    const std::string& bytes = Data().jpeg;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t(kW) * kH * 4]);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        // JCS_EXT_BGRX is a libjpeg-turbo colour space that writes four bytes per pixel, matching
        // the four-byte buffer.
        cinfo.out_color_space = JCS_EXT_BGRX;
        // The fast integer DCT and plain upsampling trade some accuracy for speed.
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        JSAMPROW rows[16];
        while (cinfo.output_scanline < cinfo.output_height) {
            const JDIMENSION first = cinfo.output_scanline;
            // Up to 16 rows are requested at a time. For 1080 rows that is 67 batches of 16 (1072
            // rows) plus one of 8. The loop re-reads output_scanline, so a short return from
            // libjpeg is handled.
            const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels.get() + size_t(first + i) * kW * 4;
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels[size_t(kW) * kH * 4 - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Jpeg_BareLibjpeg)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

}  // namespace

int main(int argc, char** argv) {
    // Each pair is a label, the engine benchmark and its bare counterpart. BM_Jpeg_BareLibjpeg is
    // the baseline for both JPEG pairs.
    const int status = vantrel::bench::RunPairedBenchmarks(
        argc, argv, 15, "CPU time",
        {
            {"PNG LoadFile", "BM_Png_LoadFile", "BM_Png_BareLibpng"},
            {"JPEG LoadFile", "BM_Jpeg_LoadFile", "BM_Jpeg_BareLibjpeg"},
            {"JPEG Decode (bytes in memory)", "BM_Jpeg_Decode", "BM_Jpeg_BareLibjpeg"},
        },
        [] { Data(); });
    // File sizes are printed after the runs, so the ratios can be read against the size of each
    // encoded file.
    std::printf("(PNG %zu bytes, JPEG %zu bytes, %dx%d)\n", Data().png.size(), Data().jpeg.size(),
                kW, kH);
    benchmark::Shutdown();
    return status;
}
