/*
 * Writes a short test movie with FFmpeg's libavformat and libavcodec. Writer holds every FFmpeg
 * object, so any early return in makeClip frees them. makeClip sets up the video encoder and, when
 * asked, a PCM audio encoder. It then opens the file and writes the header. For each picture it
 * fills a YUV 4:2:0 frame with bars or a busy pattern, encodes it, then encodes the tone up to
 * that picture's end time. Last it flushes both encoders and writes the trailer.
 */
#include "clip_maker.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantrel::test {

namespace {
// Bar colours as 0xRRGGBB, left to right: red, green, blue, white.
constexpr unsigned kBars[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
constexpr int kSampleRate = 44100;
// Samples per audio frame sent to the encoder; the last frame may be shorter.
constexpr int kSamplesPerPacket = 1024;

// Its destructor runs on every return from makeClip. It closes the output file only when the
// container opened one, and does so before freeing the format context.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Writer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }
    // Passing nullptr as input flushes the encoder. The loop drains every packet ready so far:
    // EAGAIN means the encoder wants more input, and EOF means a flush has finished. Timestamps
    // are rescaled because the muxer may give the stream a time base other than the codec's.
    bool send(AVCodecContext* codec, AVStream* stream, const AVFrame* input) {
        if (avcodec_send_frame(codec, input) < 0) return false;
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

// Limited-range BT.601 conversion. White gives y = 16 + 0.859 * 255 = 235, and u and v of 128,
// because their coefficients sum to zero.
void rgbToYuv(unsigned rgb, uint8_t& y, uint8_t& u, uint8_t& v) {
    const double r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    y = uint8_t(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
    u = uint8_t(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    v = uint8_t(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}
}  // namespace

// x * 4 / width picks the quarter; with width 64, x = 40 gives 160 / 64 = 2, which is blue. min
// keeps x == width inside the table.
unsigned barColour(int x, int width) {
    return kBars[std::min(3, x * 4 / width)];
}

bool makeClip(const std::string& path, const ClipSpec& spec) {
    Writer w;
    // With no format name, the container is chosen from the path's extension.
    if (avformat_alloc_output_context2(&w.format, nullptr, nullptr, path.c_str()) < 0) return false;
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(spec.codec.c_str());
    if (!videoCodec) return false;
    w.videoStream = avformat_new_stream(w.format, nullptr);
    w.video = avcodec_alloc_context3(videoCodec);
    w.video->width = spec.width;
    w.video->height = spec.height;
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->time_base = AVRational{1, spec.fps};
    w.video->framerate = AVRational{spec.fps, 1};
    // One key frame a second. Without B-frames, packets leave the encoder in picture order.
    w.video->gop_size = spec.fps;
    w.video->max_b_frames = 0;
    // For the default 64x48 at 25 fps this is 64 * 48 * 25 / 4 = 19200 bit/s. The int64 cast keeps
    // large sizes from overflowing.
    w.video->bit_rate = int64_t(spec.width) * spec.height * spec.fps / 4;
    // Containers that store codec setup in their header need the encoder to put it in extradata.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (spec.codec == "libx264") av_opt_set(w.video->priv_data, "preset", "ultrafast", 0);
    if (avcodec_open2(w.video, videoCodec, nullptr) < 0) return false;
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    if (spec.tone) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        w.audioStream = avformat_new_stream(w.format, nullptr);
        w.audio = avcodec_alloc_context3(pcm);
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = kSampleRate;
        w.audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        w.audio->time_base = AVRational{1, kSampleRate};
        if (avcodec_open2(w.audio, pcm, nullptr) < 0) return false;
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
        w.audioStream->time_base = w.audio->time_base;
    }
    // Some muxers write no file of their own and need no I/O context.
    if (!(w.format->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(w.format, nullptr) < 0) return false;
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();

    // The default 25 frames at 25 fps give exactly 44100 samples, one second.
    const int64_t totalSamples = int64_t(spec.frames) * kSampleRate / spec.fps;
    int64_t samples = 0;
    // Fixed seed, so the busy picture is the same on every run.
    uint32_t noise = 1;
    for (int i = 0; i < spec.frames; ++i) {
        // One frame object serves both video and audio; unref drops the previous buffers before it
        // is described anew.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = spec.width;
        w.frame->height = spec.height;
        if (av_frame_get_buffer(w.frame, 0) < 0) return false;
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                uint8_t Y, U, V;
                if (spec.busy) {
                    noise = noise * 1103515245u + 12345u;
                    const double wave = std::sin((x + 4 * i) * 0.02) * std::cos((y - 3 * i) * 0.03);
                    // noise >> 28 is 0 to 15, so the noise is -8 to 7. The clamp keeps Y within
                    // the limited range 16 to 235.
                    Y = uint8_t(std::clamp(int(128 + 90 * wave) + int(noise >> 28) - 8, 16, 235));
                    U = uint8_t(128 + (x * 64 / spec.width) - 32 + i % 16);
                    V = uint8_t(128 + (y * 64 / spec.height) - 32);
                } else {
                    rgbToYuv(barColour(x, spec.width), Y, U, V);
                }
                w.frame->data[0][y * w.frame->linesize[0] + x] = Y;
                // 4:2:0 keeps one chroma sample per 2x2 block, taken from its top-left pixel.
                if (x % 2 == 0 && y % 2 == 0) {
                    w.frame->data[1][y / 2 * w.frame->linesize[1] + x / 2] = U;
                    w.frame->data[2][y / 2 * w.frame->linesize[2] + x / 2] = V;
                }
            }
        // With a time base of 1/fps, the picture index is its time stamp.
        w.frame->pts = i;
        if (!w.send(w.video, w.videoStream, w.frame)) return false;
        // The tone up to the end of this picture.
        const int64_t until = int64_t(i + 1) * kSampleRate / spec.fps;
        while (w.audio && samples < until) {
            // totalSamples caps the last packet; once it is reached, count is zero and the loop
            // stops.
            const int count = int(std::min<int64_t>(kSamplesPerPacket, totalSamples - samples));
            if (count <= 0) break;
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = kSampleRate;
            w.frame->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            w.frame->nb_samples = count;
            if (av_frame_get_buffer(w.frame, 0) < 0) return false;
            auto* out = reinterpret_cast<int16_t*>(w.frame->data[0]);
            for (int s = 0; s < count; ++s) {
                const double t = double(samples + s) / kSampleRate;
                // Packed stereo S16, so data[0] holds left/right pairs and both get the same 440
                // Hz sample. The amplitude is 8000 of 32767.
                out[2 * s] = out[2 * s + 1] = int16_t(8000 * std::sin(2 * M_PI * 440 * t));
            }
            // The audio time base is one sample, so the pts counts samples.
            w.frame->pts = samples;
            samples += count;
            if (!w.send(w.audio, w.audioStream, w.frame)) return false;
        }
    }
    // Flushing writes the packets the encoders still hold; the trailer must come after them.
    if (!w.send(w.video, w.videoStream, nullptr)) return false;
    if (w.audio && !w.send(w.audio, w.audioStream, nullptr)) return false;
    return av_write_trailer(w.format) >= 0;
}

}  // namespace vantrel::test
