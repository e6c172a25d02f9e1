#include "video/ffmpeg_video.h"

#include "debug/log.h"
#include "sound/sdl/audio_device.h"
#include "sound/sdl/audio_mixer.h"
#include "sound/volume.h"

namespace vantrel {

namespace {
// In a window a picture is taken by the frame nearest to its time: up to
// half a frame (at 60 frames a second) early. Frame times jitter by a
// millisecond or so, and a picture due exactly on a frame's time would
// otherwise fall now into one frame, now into the next, so that one frame
// takes two pictures (dropping one) and the next none.
constexpr int64_t kPictureLead = 8;
}  // namespace

std::shared_ptr<IVideoPlayer> CreateMoviePlayer(CMoviePlayerSetup setup) {
    return std::make_shared<CFfmpegVideo>(std::move(setup));
}

CFfmpegVideo::CFfmpegVideo(CMoviePlayerSetup setup) : m_setup(std::move(setup)) {
    if (m_setup.surfaces) m_surface = m_setup.surfaces->Create();
}

CFfmpegVideo::~CFfmpegVideo() {
    Stop();
}

bool CFfmpegVideo::Play(const std::string& file) {
    if (m_playing) Stop();
    const int rate = m_setup.audio ? m_setup.audio->mixer().sampleRate() : 44100;
    // The size is fixed before the first picture is made, so that a run on
    // the virtual clock converts every picture the same way.
    m_decoder =
        std::make_unique<CMovieDecoder>(file, rate, m_pictureWidth, m_pictureHeight, m_shrinkOnly);
    m_file = file;
    m_playing = true;
    m_started = false;
    m_hasPicture = false;
    m_pictureDrawn = false;
    return false;
}

void CFfmpegVideo::Stop() {
    if (m_decoder) {
        const uint64_t dropped = m_decoder->GetDroppedPictures() + m_unseenPictures;
        log(3, "ムービー: %llu 枚の絵を表示し、%llu 枚は表示に間に合わず飛ばしました",
            static_cast<unsigned long long>(m_shownPictures),
            static_cast<unsigned long long>(dropped));
        m_shownTotal += m_shownPictures;
        m_droppedTotal += dropped;
    }
    m_shownPictures = 0;
    m_unseenPictures = 0;
    m_playing = false;
    m_decoder.reset();
    RemoveVoice();
    m_hasPicture = false;
    m_pictureDrawn = false;
}

uint64_t CFfmpegVideo::GetDroppedPictures() const {
    const uint64_t current = m_decoder ? m_decoder->GetDroppedPictures() + m_unseenPictures : 0;
    return m_droppedTotal + current;
}

void CFfmpegVideo::SetPictureSize(int width, int height, bool shrinkOnly) {
    if (width == m_pictureWidth && height == m_pictureHeight && shrinkOnly == m_shrinkOnly) return;
    m_pictureWidth = width;
    m_pictureHeight = height;
    m_shrinkOnly = shrinkOnly;
    if (m_decoder) m_decoder->SetPictureSize(width, height, shrinkOnly);
}

SurfacePtr CFfmpegVideo::DrawPicture() {
    if (!m_pictureDrawn && m_hasPicture) ++m_shownPictures;
    m_pictureDrawn = true;
    return m_hasPicture ? m_surface : nullptr;
}

void CFfmpegVideo::RemoveVoice() {
    if (!m_voice) return;
    if (m_setup.audio) m_setup.audio->mixer().remove(m_voice.get());
    m_voice.reset();
}

void CFfmpegVideo::Update() {
    if (!m_playing || !m_decoder) return;
    const uint32_t now = m_setup.clock ? m_setup.clock() : 0;
    if (!m_started) {
        // The movie's time starts once the decoder is a full queue ahead,
        // so that opening the file and the codec's start drop no picture
        // and a slow picture later finds others ready. On the virtual
        // clock, where every update waits for what is due, it starts at
        // the first update.
        if (!m_setup.lockstep && !m_decoder->IsPrerolled()) return;
        m_started = true;
        m_start = now;
    }
    const int64_t time = int64_t(uint32_t(now - m_start));
    CMoviePicture picture;
    const int64_t due = m_setup.lockstep ? time : time + kPictureLead;
    if (m_decoder->TakePicture(due, m_setup.lockstep, picture) && m_surface &&
        !m_decoder->Show(picture, *m_surface)) {
        // A picture taken in a frame that was not drawn is replaced unseen.
        if (m_hasPicture && !m_pictureDrawn) ++m_unseenPictures;
        m_hasPicture = true;
        m_pictureDrawn = false;
    }
    FeedSound(time);
    if (m_decoder->IsOver(time) && !SoundPlaying()) {
        if (m_decoder->GetState() == CMovieDecoder::State::kFailed)
            log(1, "ムービー %s を再生できません: %s", m_file.c_str(),
                m_decoder->GetError().c_str());
        Stop();
    }
}

void CFfmpegVideo::FeedSound(int64_t time) {
    if (!m_decoder->HasSound()) return;
    m_sound.clear();
    m_decoder->TakeSound(m_sound, time, m_setup.lockstep);
    if (!m_setup.audio) return;
    CAudioMixer& mixer = m_setup.audio->mixer();
    if (!m_voice) {
        m_voice = std::make_shared<CAudioVoice>();
        m_voice->channels = 2;
        m_voice->bitsPerSample = 16;
        m_voice->sampleRate = mixer.sampleRate();
        mixer.add(m_voice);
    }
    const float gain =
        m_setup.volume ? attenuationToGain(volumeToAttenuation(m_setup.volume())) : 1.0f;
    std::lock_guard<std::mutex> lock(mixer.mutex());
    CAudioVoice& voice = *m_voice;
    voice.gain = gain;
    // What was played is dropped, so the buffer holds only what lies ahead.
    const size_t played = voice.cursorBytes();
    if (played > 0) {
        voice.buffer.erase(voice.buffer.begin(), voice.buffer.begin() + long(played));
        voice.position -= uint64_t(played / size_t(voice.blockAlign())) << 32;
    }
    if (m_sound.empty()) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_sound.data());
    voice.buffer.insert(voice.buffer.end(), bytes, bytes + m_sound.size() * sizeof(int16_t));
    voice.playing = true;
}

bool CFfmpegVideo::SoundPlaying() {
    if (!m_voice || !m_setup.audio) return false;
    std::lock_guard<std::mutex> lock(m_setup.audio->mixer().mutex());
    return m_voice->playing;
}

}  // namespace vantrel
