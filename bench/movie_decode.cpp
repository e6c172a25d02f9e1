// links: vantrel_mja vantrel_video vantrel_image vantrel_graphics vantrel_file pkg:libavformat
// pkg:libavcodec pkg:libavutil pkg:libswscale Movie decoding, each against the bare library doing
// the same decode:
//  - a 1280x720 `.mja` at 30 fps with alpha: one CMja update (seek, read and
//    decode the colour and alpha JPEGs into the layer's surface) against
//    bare libjpeg-turbo decoding the same two JPEGs from memory into reused
//    buffers (target: at most 1.1);
//  - a 1080p H.264 movie: the full-window player's decoder (demux, decode
//    and convert to B, G, R, X on its thread, hand over through the
//    picture queue, swap into a surface) against a bare
//    libavformat/libavcodec decode loop with the same codec threads and no
//    conversion, standing in for `ffmpeg -f null` (no ffmpeg program on
//    this machine). Per frame, wall-clock time, as the codec decodes on
//    several threads (target: at most 1.2). The `.mja` pair is timed in
//    CPU time.
// Ends with the ratios by median and by fastest repetition.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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
#include "file/file.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween_registry.h"
#include "graphics/video/mja.h"
#include "video/clip_maker.h"
#include "video/movie_decoder.h"

namespace {

using namespace vantrel;
using vantrel::bench::Fastest;

constexpr int kW = 1280, kH = 720, kFrames = 30, kFps = 30;
constexpr int kMovieFrames = 90, kMovieFps = 30;

// Frame i: a photograph-like picture moving to the right, with a round alpha.
std::vector<uint8_t> Picture(int i, int channels) {
    std::vector<uint8_t> px(size_t(kW) * kH * size_t(channels));
    std::mt19937 random(uint32_t(i + 1));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &px[(size_t(y) * kW + size_t(x)) * size_t(channels)];
            const int noise = int(random() % 9) - 4;
            if (channels == 1) {
                p[0] =
                    uint8_t(std::clamp(255 - int(std::hypot(x - kW / 2, y - kH / 2)) / 3, 0, 255));
                continue;
            }
            const double wave = std::sin((x - 8 * i) * 0.01) * std::cos(y * 0.013);
            p[0] = uint8_t(std::clamp(int(128 + 100 * wave) + noise, 0, 255));
            p[1] = uint8_t(std::clamp((x + 8 * i) * 255 / kW % 256 + noise, 0, 255));
            p[2] = uint8_t(std::clamp(y * 255 / kH + noise, 0, 255));
        }
    return px;
}

std::string EncodeJpeg(const std::vector<uint8_t>& px, int channels) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kW;
    cinfo.image_height = kH;
    cinfo.input_components = channels;
    cinfo.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&px[size_t(cinfo.next_scanline) * kW * size_t(channels)]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

void PutLittle32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i) & 0xFF));
}

struct MjaFixture {
    std::filesystem::path folder;
    std::vector<std::string> colour, alpha;
    std::string mjaPath;
    MjaFixture() {
        char pattern[] = "/tmp/vantrel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::string mja = "MJA";
        mja.push_back(1);
        PutLittle32(mja, kFps);
        const std::string mask = EncodeJpeg(Picture(0, 1), 1);
        for (int i = 0; i < kFrames; ++i) {
            colour.push_back(EncodeJpeg(Picture(i, 3), 3));
            alpha.push_back(mask);
            PutLittle32(mja, uint32_t(colour.back().size()));
            mja += colour.back();
            PutLittle32(mja, uint32_t(alpha.back().size()));
            mja += alpha.back();
        }
        mjaPath = (folder / "movie.mja").string();
        std::ofstream(mjaPath, std::ios::binary) << mja;
    }
    ~MjaFixture() { std::filesystem::remove_all(folder); }
};

// Made on first use, so that a run of the `.mja` pair alone (under
// callgrind, say) does not encode the H.264 movie.
struct MovieFixture {
    std::filesystem::path folder;
    std::string moviePath;
    MovieFixture() {
        char pattern[] = "/tmp/vantrel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        moviePath = (folder / "movie.mkv").string();
        test::ClipSpec clip;
        clip.width = 1920;
        clip.height = 1080;
        clip.fps = kMovieFps;
        clip.frames = kMovieFrames;
        clip.tone = false;
        clip.busy = true;
        clip.codec = "libx264";
        if (!test::makeClip(moviePath, clip))
            std::fprintf(stderr, "the H.264 movie was not made\n");
    }
    ~MovieFixture() { std::filesystem::remove_all(folder); }
};

MjaFixture& Data() {
    static MjaFixture fixture;
    return fixture;
}

MovieFixture& Movie() {
    static MovieFixture fixture;
    return fixture;
}

// One movie frame per iteration: the clock moves one frame period on and
// the layer's update decodes the frame due.
void BM_Mja_Update(benchmark::State& state) {
    auto file = std::make_shared<CFile>();
    if (file->open(Data().mjaPath)) return state.SkipWithError("no movie");
    auto surface = std::make_shared<CSurface>();
    CMja movie;
    if (movie.Open(surface, file, true)) return state.SkipWithError("open failed");
    int64_t now = 0;
    UpdateTweens(now);
    movie.Update();  // starts the clock
    for (auto _ : state) {
        now += 1000 / kFps + 1;
        UpdateTweens(now);
        movie.Update();
        benchmark::DoNotOptimize(surface->GetLine(kH - 1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Mja_Update)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void DecodeBare(const std::string& bytes, uint8_t* pixels, bool grey) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    const size_t pitch = size_t(kW) * (grey ? 1 : 4);
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels + size_t(first + i) * pitch;
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// The same two JPEGs of each frame, decoded from memory into reused buffers.
void BM_Mja_BareLibjpeg(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(kW) * kH * 4), plane(size_t(kW) * kH);
    int i = 0;
    for (auto _ : state) {
        DecodeBare(Data().colour[size_t(i)], pixels.data(), false);
        DecodeBare(Data().alpha[size_t(i)], plane.data(), true);
        i = (i + 1) % kFrames;
        benchmark::DoNotOptimize(pixels.back());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Mja_BareLibjpeg)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The whole movie through the player's decoder, taken as fast as it comes,
// each picture converted into a surface as the player shows it.
void BM_Movie_PlayerDecoder(benchmark::State& state) {
    Movie();
    CSurface surface;
    for (auto _ : state) {
        CMovieDecoder decoder(Movie().moviePath, 44100);
        int pictures = 0;
        for (int64_t time = 0; !decoder.IsOver(time); time += 1000 / kMovieFps) {
            CMoviePicture picture;
            if (decoder.TakePicture(time, true, picture) && !decoder.Show(picture, surface))
                ++pictures;
        }
        if (pictures != kMovieFrames) state.SkipWithError("pictures missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovieFrames);
}
BENCHMARK(BM_Movie_PlayerDecoder)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

// What `ffmpeg -i movie -f null -` does for the pictures: demux and decode.
void BM_Movie_BareLibavcodec(benchmark::State& state) {
    Movie();
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, Movie().moviePath.c_str(), nullptr, nullptr) < 0)
            return state.SkipWithError("open failed");
        avformat_find_stream_info(format, nullptr);
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        context->thread_count = 0;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        int pictures = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) >= 0) {
                ++pictures;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
        if (pictures != kMovieFrames) state.SkipWithError("pictures missing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovieFrames);
}
BENCHMARK(BM_Movie_BareLibavcodec)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Fastest);

}  // namespace

int main(int argc, char** argv) {
    const int status = vantrel::bench::RunPairedBenchmarks(
        argc, argv, 9, "ms per frame",
        {
            {".mja 1280x720 + alpha", "BM_Mja_Update", "BM_Mja_BareLibjpeg", 1},
            {"H.264 1920x1080", "BM_Movie_PlayerDecoder", "BM_Movie_BareLibavcodec", kMovieFrames},
        },
        [] { Data(); });
    benchmark::Shutdown();
    return status;
}
