/*
 * Plays an ISound through a voice on the shared mixer, filling the voice's buffer from the decoder
 * on the main thread. play() fills the whole buffer. For streamed sounds, update() then watches
 * the voice's cursor and rewrites whichever half is not being played; once the decoder runs dry,
 * it counts down refills of silence before calling the finish handler. Every access to the voice
 * takes the mixer's mutex, since the audio thread may be mixing it. The state is 0 when stopped, 1
 * when playing once and 2 when looping.
 */
#include "sound/sdl/sdl_sound.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "debug/log.h"
#include "sound/volume.h"

namespace vantrel {

CSdlSound::CSdlSound(std::shared_ptr<IAudioDevice> device) : m_device(std::move(device)) {}

CSdlSound::~CSdlSound() {
    close();
}

bool CSdlSound::open(std::shared_ptr<ISound> sound, bool whole) {
    return open(std::move(sound), whole, kBufferMilliseconds);
}

bool CSdlSound::open(std::shared_ptr<ISound> sound, bool whole, int bufferMilliseconds) {
    close();
    // A failure leaves the player closed, because close() has already run.
    if (!sound || !m_device) return true;
    const int channels = sound->getChannels();
    const int bits = sound->getBitsPerSample();
    const int rate = sound->getSampleRate();
    if ((channels != 1 && channels != 2) || bits % 8 != 0 || bits < 8 || bits > 32 || rate <= 0) {
        log(1, "再生できない音声形式です (%d チャンネル、%d Hz、%d ビット)", channels, rate, bits);
        return true;
    }
    const size_t blockAlign = size_t(channels) * size_t(bits / 8);
    const uint64_t bytesPerSecond = uint64_t(blockAlign) * uint64_t(rate);
    // Halves hold whole sample frames, at least one.
    uint64_t half = uint64_t(std::max(bufferMilliseconds, 1)) * bytesPerSecond / 1000;
    // At 44100 Hz, 16-bit stereo, blockAlign is 4, and 5000 ms gives halves of 882000 bytes and a
    // buffer of 1764000.
    half = std::max<uint64_t>(half - half % blockAlign, blockAlign);
    const size_t size =
        whole ? sound->getByteSize() - sound->getByteSize() % blockAlign : size_t(2 * half);
    if (size == 0) {
        log(1, "音声のデータが空です");
        return true;
    }

    auto voice = std::make_shared<CAudioVoice>();
    voice->buffer.assign(size, 0);
    voice->channels = channels;
    voice->bitsPerSample = bits;
    voice->sampleRate = rate;
    voice->gain = attenuationToGain(volumeToAttenuation(m_volume));
    m_device->mixer().add(voice);
    m_voice = std::move(voice);
    m_sound = std::move(sound);
    m_whole = whole;
    m_halfSize = size_t(half);
    return false;
}

void CSdlSound::close() {
    if (!m_voice) return;
    stop();
    m_device->mixer().remove(m_voice.get());
    m_voice.reset();
    m_sound.reset();
    m_halfSize = 0;
}

bool CSdlSound::readPcm(size_t size, bool loop, bool rewound, size_t& dataBytes, bool& ended) {
    ended = false;
    m_scratch.resize(size);
    size_t got = 0;
    while (got < size) {
        const long n = m_sound->read(m_scratch.data() + got, size - got);
        // Zero bytes right after a rewind means the sound is empty, which would otherwise keep a
        // looping read rewinding forever.
        if (n < 0 || (n == 0 && rewound)) return true;
        got += size_t(n);
        rewound = false;
        if (got >= size) break;
        if (!loop) {
            std::fill(m_scratch.begin() + long(got), m_scratch.end(), uint8_t(0));
            ended = true;
            break;
        }
        m_sound->rewind();
        rewound = true;
    }
    dataBytes = got;
    return false;
}

bool CSdlSound::play(bool loop) {
    if (!m_voice) return true;
    if (m_state != 0) stop();
    // Mixes the frames already due on a clock-driven device before the voice is reset, so they are
    // not counted against the new playback.
    m_device->pump();
    m_sound->rewind();
    const size_t size = m_voice->buffer.size();
    size_t data = 0;
    bool ended = false;
    // The first read comes right after a rewind, so an empty sound fails here.
    if (readPcm(size, loop, true, data, ended)) {
        log(1, "音声を再生できません: データを読めません");
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(m_device->mixer().mutex());
        std::memcpy(m_voice->buffer.data(), m_scratch.data(), size);
        m_voice->position = 0;
        // A streamed buffer always wraps, since it is a ring of two halves; a whole buffer wraps
        // only when looping.
        m_voice->looping = !(m_whole && !loop);
        m_voice->playing = true;
    }
    m_state = loop ? 2 : 1;
    m_nextHalf = 0;
    // A streamed sound that ends within the first fill stops as soon as the
    // half holding its last byte has played, not after two further refills.
    m_endCountdown = 0;
    // For example, 1000 bytes of data with halves of 882000 need one countdown step, while 900000
    // bytes spill into the second half and need two.
    if (!m_whole && ended) m_endCountdown = data <= m_halfSize ? 1 : 2;
    return false;
}

void CSdlSound::writeHalf(int half) {
    std::lock_guard<std::mutex> lock(m_device->mixer().mutex());
    std::memcpy(m_voice->buffer.data() + size_t(half) * m_halfSize, m_scratch.data(), m_halfSize);
}

void CSdlSound::finish() {
    stop();
    // A copy: the handler may replace itself or destroy this player.
    FinishHandler handler = m_finishHandler;
    if (handler) handler();
}

void CSdlSound::update() {
    if (m_device) m_device->pump();
    if (!m_voice || m_state == 0) return;
    if (m_whole) {
        // A looping whole sound never ends on its own.
        if (m_state != 1) return;
        bool playing;
        {
            std::lock_guard<std::mutex> lock(m_device->mixer().mutex());
            playing = m_voice->playing;
        }
        if (!playing) finish();
        return;
    }
    size_t cursor;
    {
        std::lock_guard<std::mutex> lock(m_device->mixer().mutex());
        cursor = m_voice->cursorBytes();
    }
    // The half to refill must not be the one being played.
    if (m_nextHalf == 0 ? cursor < m_halfSize : cursor >= m_halfSize) return;
    // After the last data, the first countdown step writes silence into the other half; the next
    // step comes once the half with the last data has played, and it finishes.
    if (m_endCountdown > 0) {
        if (--m_endCountdown == 0) {
            finish();
            return;
        }
        m_scratch.assign(m_halfSize, 0);
    } else {
        size_t data = 0;
        bool ended = false;
        if (readPcm(m_halfSize, m_state == 2, false, data, ended)) {
            // A decoding error ends the sound without a handler call.
            stop();
            return;
        }
        // The half about to be written holds the last data; the next refill writes silence, and
        // the one after that finishes.
        if (ended) m_endCountdown = 2;
    }
    writeHalf(m_nextHalf);
    m_nextHalf ^= 1;
}

void CSdlSound::stop() {
    if (!m_voice) return;
    // Catches a clock-driven device up first, so frames that were due before the stop are still
    // mixed.
    m_device->pump();
    {
        std::lock_guard<std::mutex> lock(m_device->mixer().mutex());
        m_voice->playing = false;
        m_voice->position = 0;
    }
    m_state = 0;
    m_endCountdown = 0;
}

void CSdlSound::setVolume(int volume) {
    // The gain follows from the clamped 0-1000 volume and is computed before the lock is taken.
    m_volume = std::clamp(volume, 0, 1000);
    if (!m_voice) return;
    const float gain = attenuationToGain(volumeToAttenuation(m_volume));
    std::lock_guard<std::mutex> lock(m_device->mixer().mutex());
    m_voice->gain = gain;
}

CSdlSoundFactory::CSdlSoundFactory(std::shared_ptr<IAudioDevice> device)
    : m_device(std::move(device)) {}

CSdlSoundFactory::~CSdlSoundFactory() = default;

std::unique_ptr<ISoundPlayer> CSdlSoundFactory::create() {
    return std::make_unique<CSdlSound>(m_device);
}

}  // namespace vantrel
