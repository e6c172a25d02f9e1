// The movie decoder thread. Everything FFmpeg touches lives on that thread;
// the main thread only takes finished pictures and sound under the mutex.
#include "video/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "graphics/memory_surface.h"

namespace vantrel {

namespace {
// Sound decoded ahead of the clock before a waiting reader goes on.
constexpr int64_t kSoundLead = 200;
// The largest picture a movie may have (in pixels a side).
constexpr int kMaxSide = 8192;
// Picture buffers kept for reuse beyond those in the queue: a new buffer
// costs its page faults on every picture.
constexpr size_t kSparePictures = 2;

// The picture size as one atomic value: bit 63 "shrink only", width in
// bits 32-62, height in bits 0-31; 0 for the movie's own size.
constexpr uint64_t kShrinkOnly = uint64_t(1) << 63;

uint64_t PackSize(int width, int height, bool shrinkOnly) {
    if (width <= 0 || height <= 0) return 0;
    return (shrinkOnly ? kShrinkOnly : 0) | uint64_t(uint32_t(width)) << 32 | uint32_t(height);
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

struct CMovieDecoder::CContext {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;    // to B, G, R, X at the shown size
    SwsContext* shrinker = nullptr;  // 4:2:0 planes to the shown size
    AVFrame* planes = nullptr;       // those planes
    int64_t origin = 0;              // the movie's start, in AV_TIME_BASE units
    int64_t soundSamples = 0;
    std::vector<int16_t> soundScratch;

    ~CContext() {
        sws_freeContext(scaler);
        sws_freeContext(shrinker);
        av_frame_free(&planes);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        avformat_close_input(&format);
    }
};

CMoviePicture::CMoviePicture() = default;
CMoviePicture::CMoviePicture(CMoviePicture&& other) noexcept = default;
CMoviePicture& CMoviePicture::operator=(CMoviePicture&& other) noexcept = default;
CMoviePicture::~CMoviePicture() = default;

CMovieDecoder::CMovieDecoder(std::string path, int sampleRate, int width, int height,
                             bool shrinkOnly)
    : m_path(std::move(path)), m_sampleRate(sampleRate > 0 ? sampleRate : 44100) {
    m_pictureSize = PackSize(width, height, shrinkOnly);
    // FFmpeg would write its own notes to standard error from any thread;
    // what matters comes back as the decoder's error.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    m_thread = std::thread([this] { Run(); });
}

CMovieDecoder::~CMovieDecoder() {
    {
        // Under the lock, so that the decoder cannot test what it waits for
        // just before the stop and then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CMovieDecoder::SetPictureSize(int width, int height, bool shrinkOnly) {
    m_pictureSize = PackSize(width, height, shrinkOnly);
}

std::string CMovieDecoder::GetError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

CMovieDecoder::State CMovieDecoder::GetState() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

bool CMovieDecoder::IsPrerolled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::kFailed || m_ended) return true;
    if (m_state != State::kRunning) return false;
    return !m_hasPictures || m_pictures.size() >= kQueuedPictures;
}

size_t CMovieDecoder::GetQueuedPictures() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pictures.size();
}

bool CMovieDecoder::IsOver(int64_t time) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::kFailed) return true;
    if (m_state != State::kRunning || !m_ended) return false;
    return m_pictures.empty() && m_sound.empty() && time >= m_endTime;
}

bool CMovieDecoder::DecidedAt(int64_t time) const {
    if (m_stop || m_ended || m_state == State::kFailed) return true;
    if (m_state == State::kOpening) return false;
    if (!m_hasPictures) return true;
    // The decoder waits for room: what it holds is all there is for now.
    if (m_pictures.size() >= kQueuedPictures) return true;
    return m_lastPictureTime > time;
}

bool CMovieDecoder::TakePicture(int64_t time, bool wait, CMoviePicture& out) {
    std::unique_lock<std::mutex> lock(m_mutex);
    bool found = false;
    for (;;) {
        while (!m_pictures.empty() && m_pictures.front().time <= time) {
            if (found) ++m_dropped;
            out = std::move(m_pictures.front());
            m_pictures.pop_front();
            found = true;
            m_changed.notify_all();
        }
        if (!wait || DecidedAt(time)) break;
        m_changed.wait(lock);
    }
    return found;
}

bool CMovieDecoder::Show(CMoviePicture& picture, ISurface& surface) {
    CSurface* pixels = picture.pixels.get();
    if (!pixels || !pixels->HasPixels()) return true;
    if (auto* memory = dynamic_cast<CSurface*>(&surface)) {
        memory->SwapPixels(*pixels);
    } else {
        const int width = pixels->GetWidth(), height = pixels->GetHeight();
        if (surface.Init(width, height, ISurface::PIXEL_24, ISurface::FLAG_OVERWRITTEN))
            return true;
        surface.Lock();
        for (int y = 0; y < height; ++y) {
            uint8_t* row = surface.GetLine(y);
            if (row) std::memcpy(row, pixels->GetLine(y), size_t(width) * 4);
        }
        surface.Unlock();
    }
    // What the surface gave up (nothing, the first time) serves a later picture.
    if (pixels->HasPixels()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.size() < kSparePictures) m_spare.push_back(std::move(picture.pixels));
    }
    picture.pixels.reset();
    return false;
}

void CMovieDecoder::TakeSound(std::vector<int16_t>& out, int64_t time, bool wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (wait) {
        m_changed.wait(lock, [&] {
            if (m_stop || m_ended || m_state == State::kFailed) return true;
            if (m_state == State::kOpening) return false;
            if (!m_hasSound) return true;
            return m_soundEnd >= time + kSoundLead || m_pictures.size() >= kQueuedPictures;
        });
    }
    out.insert(out.end(), m_sound.begin(), m_sound.end());
    m_sound.clear();
}

void CMovieDecoder::Run() {
    CContext c;
    // The log belongs to the main thread: the reason waits there.
    auto fail = [this](const char* what, const std::string& detail) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = std::string(what) + (detail.empty() ? "" : ": ") + detail;
        m_state = State::kFailed;
        m_changed.notify_all();
    };
    int result = avformat_open_input(&c.format, m_path.c_str(), nullptr, nullptr);
    if (result < 0) return fail("ファイルを開けません", ErrorText(result));
    result = avformat_find_stream_info(c.format, nullptr);
    if (result < 0) return fail("形式が分かりません", ErrorText(result));
    c.origin = c.format->start_time == AV_NOPTS_VALUE ? 0 : c.format->start_time;

    auto openCodec = [&c](int stream, AVCodecContext*& context) {
        const AVCodecParameters* parameters = c.format->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec) return false;
        context = avcodec_alloc_context3(codec);
        if (!context || avcodec_parameters_to_context(context, parameters) < 0) return false;
        context->thread_count = 0;  // as many as the machine has
        context->pkt_timebase = c.format->streams[stream]->time_base;
        return avcodec_open2(context, codec, nullptr) >= 0;
    };
    const int video = av_find_best_stream(c.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && openCodec(video, c.video) && c.video->width > 0 && c.video->height > 0 &&
        c.video->width <= kMaxSide && c.video->height <= kMaxSide)
        c.videoStream = video;
    else
        avcodec_free_context(&c.video);
    const int audio = av_find_best_stream(c.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0 && openCodec(audio, c.audio)) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&c.resampler, &stereo, AV_SAMPLE_FMT_S16, m_sampleRate,
                                &c.audio->ch_layout, c.audio->sample_fmt, c.audio->sample_rate, 0,
                                nullptr) >= 0 &&
            swr_init(c.resampler) >= 0)
            c.audioStream = audio;
    }
    if (c.audioStream < 0) avcodec_free_context(&c.audio);
    if (c.videoStream < 0 && c.audioStream < 0) return fail("映像も音声も読めません", "");
    c.packet = av_packet_alloc();
    c.frame = av_frame_alloc();
    if (!c.packet || !c.frame) return fail("メモリが足りません", "");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hasPictures = c.videoStream >= 0;
        m_hasSound = c.audioStream >= 0;
        m_state = State::kRunning;
        m_changed.notify_all();
    }

    auto timeOf = [&c](int stream, int64_t stamp) -> int64_t {
        if (stamp == AV_NOPTS_VALUE) return -1;
        const AVRational base = c.format->streams[stream]->time_base;
        const int64_t ms = av_rescale_q(stamp, base, AVRational{1, 1000});
        return ms - av_rescale_q(c.origin, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000});
    };

    // Converts a decoded picture to B, G, R, X at the size asked for.
    // Bilinear is the fastest unscaled conversion here (point sampling takes
    // a slower path for the chroma); the fast bilinear filter the fastest
    // scaling one.
    auto convert = [&](const AVFrame* f, CSurface& out) {
        const uint64_t size = m_pictureSize.load();
        int width = f->width, height = f->height;
        if (size) {
            const int w = int(size >> 32 & 0x7FFFFFFFu), h = int(size & 0xFFFFFFFFu);
            const bool shrinkOnly = (size & kShrinkOnly) != 0;
            width = shrinkOnly ? std::min(width, w) : w;
            height = shrinkOnly ? std::min(height, h) : h;
        }
        if (out.Init(width, height, ISurface::PIXEL_24, ISurface::FLAG_OVERWRITTEN)) return false;
        const AVFrame* source = f;
        if ((width != f->width || height != f->height) && f->format == AV_PIX_FMT_YUV420P) {
            // Scaling the 4:2:0 planes first and converting at the shown
            // size costs about a quarter less than scaling while converting.
            if (!c.planes || c.planes->width != width || c.planes->height != height) {
                av_frame_free(&c.planes);
                c.planes = av_frame_alloc();
                if (!c.planes) return false;
                c.planes->format = AV_PIX_FMT_YUV420P;
                c.planes->width = width;
                c.planes->height = height;
                if (av_frame_get_buffer(c.planes, 0) < 0) {
                    av_frame_free(&c.planes);
                    return false;
                }
            }
            c.shrinker = sws_getCachedContext(c.shrinker, f->width, f->height, AV_PIX_FMT_YUV420P,
                                              width, height, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR,
                                              nullptr, nullptr, nullptr);
            if (!c.shrinker) return false;
            sws_scale(c.shrinker, f->data, f->linesize, 0, f->height, c.planes->data,
                      c.planes->linesize);
            source = c.planes;
        }
        const bool scaled = width != source->width || height != source->height;
        c.scaler = sws_getCachedContext(
            c.scaler, source->width, source->height, AVPixelFormat(source->format), width, height,
            AV_PIX_FMT_BGRA, scaled ? SWS_FAST_BILINEAR : SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!c.scaler) return false;
        uint8_t* planes[1] = {out.GetLine(0)};
        const int pitches[1] = {out.GetPitch()};
        sws_scale(c.scaler, source->data, source->linesize, 0, source->height, planes, pitches);
        return true;
    };

    // One decoded picture, converted, into the queue (waiting for room).
    auto queuePicture = [&]() {
        AVFrame* f = c.frame;
        if (f->width != c.video->width || f->height != c.video->height) return;
        CMoviePicture picture;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_pictures.size() < kQueuedPictures; });
            if (m_stop) return;
            if (!m_spare.empty()) {
                picture.pixels = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        if (!picture.pixels) picture.pixels = std::make_unique<CSurface>();
        if (!convert(f, *picture.pixels)) return;
        int64_t time = timeOf(c.videoStream, f->best_effort_timestamp);
        if (time < 0) time = m_lastPictureTime < 0 ? 0 : m_lastPictureTime + 1;
        picture.time = time;
        // The picture's length in ms (at least 1).
        int64_t duration =
            f->pkt_duration > 0
                ? av_rescale_q(f->pkt_duration, c.format->streams[c.videoStream]->time_base,
                               AVRational{1, 1000})
                : 0;
        if (duration <= 0) duration = 1;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastPictureTime = picture.time;
        m_endTime = std::max(m_endTime, picture.time + duration);
        m_pictures.push_back(std::move(picture));
        m_changed.notify_all();
    };

    // Decoded sound, converted to 16-bit stereo.
    auto queueSound = [&](const AVFrame* f) {
        const int room = swr_get_out_samples(c.resampler, f ? f->nb_samples : 0);
        if (room <= 0) return;
        c.soundScratch.resize(size_t(room) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(c.soundScratch.data())};
        const int made = swr_convert(c.resampler, out, room,
                                     f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                     f ? f->nb_samples : 0);
        if (made <= 0) return;
        c.soundSamples += made;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sound.insert(m_sound.end(), c.soundScratch.begin(), c.soundScratch.begin() + made * 2);
        m_soundEnd = c.soundSamples * 1000 / m_sampleRate;
        m_endTime = std::max(m_endTime, m_soundEnd);
        m_changed.notify_all();
    };

    // Everything the codec has ready after a packet (null: the end).
    auto drain = [&](AVCodecContext* codec, const AVPacket* packet) {
        if (avcodec_send_packet(codec, packet) < 0 && packet) return;
        while (!m_stop && avcodec_receive_frame(codec, c.frame) >= 0) {
            if (codec == c.video)
                queuePicture();
            else
                queueSound(c.frame);
            av_frame_unref(c.frame);
        }
    };

    while (!m_stop) {
        result = av_read_frame(c.format, c.packet);
        if (result < 0) break;  // the end, or a damaged rest: what was read is played
        if (c.packet->stream_index == c.videoStream)
            drain(c.video, c.packet);
        else if (c.packet->stream_index == c.audioStream)
            drain(c.audio, c.packet);
        av_packet_unref(c.packet);
    }
    if (m_stop) return;
    if (c.video) drain(c.video, nullptr);
    if (c.audio) {
        drain(c.audio, nullptr);
        queueSound(nullptr);  // what the resampler still holds
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

}  // namespace vantrel
