/*
 * Mixes every playing voice into an interleaved stereo float buffer at the mixer's rate, under one
 * mutex that also guards the voices' fields. Each voice is read at a 32.32 fixed-point position
 * that advances by the ratio of its rate to the device rate. Output is linearly interpolated
 * between neighbouring frames, and each sample format is converted to [-1, 1). A voice is marked
 * not playing when a one-shot buffer runs out, and the players read that flag back.
 */
#include "sound/sdl/audio_mixer.h"

#include <algorithm>

namespace vantrel {

namespace {

// 24-bit samples are shifted to the top of 32 bits and shifted back arithmetically so the sign
// extends; 8-bit samples are unsigned, so 0 maps to -1.0 and 128 maps to 0.
float sampleAt(const uint8_t* p, int bits) {
    switch (bits) {
        case 8:
            return (int(p[0]) - 128) / 128.0f;
        case 16:
            return int16_t(uint16_t(p[0] | p[1] << 8)) / 32768.0f;
        case 24: {
            const int32_t v =
                int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
            return float(v >> 8) / 8388608.0f;
        }
        default: {
            const int32_t v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                      uint32_t(p[3]) << 24);
            return float(double(v) / 2147483648.0);
        }
    }
}

}  // namespace

CAudioMixer::CAudioMixer(int sampleRate) : m_sampleRate(sampleRate > 0 ? sampleRate : 44100) {}

void CAudioMixer::add(std::shared_ptr<CAudioVoice> voice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_voices.push_back(std::move(voice));
}

void CAudioMixer::remove(const CAudioVoice* voice) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                  [voice](const auto& v) { return v.get() == voice; }),
                   m_voices.end());
}

void CAudioMixer::mix(float* out, size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& voice : m_voices)
        if (voice->playing) mixVoice(*voice, out, frames);
}

void CAudioMixer::mixVoice(CAudioVoice& voice, float* out, size_t frames) const {
    const size_t count = voice.frames();
    if (count == 0 || voice.sampleRate <= 0) {
        voice.playing = false;
        return;
    }
    const uint64_t end = uint64_t(count) << 32;
    // For a 22050 Hz voice on a 44100 Hz mixer, step is 2^31, which is half a frame per output
    // frame.
    const uint64_t step = (uint64_t(voice.sampleRate) << 32) / uint64_t(m_sampleRate);
    const int bytes = voice.bitsPerSample / 8;
    const size_t align = size_t(voice.blockAlign());
    const uint8_t* data = voice.buffer.data();
    const bool stereo = voice.channels == 2;
    for (size_t i = 0; i < frames; ++i) {
        if (voice.position >= end) {
            if (!voice.looping) {
                voice.playing = false;
                return;
            }
            voice.position %= end;
        }
        const size_t index = size_t(voice.position >> 32);
        size_t next = index + 1;
        // At the last frame, a looping voice interpolates towards frame 0, while a one-shot voice
        // repeats its last frame.
        if (next >= count) next = voice.looping ? 0 : index;
        const float t = float(voice.position & 0xffffffffu) / 4294967296.0f;
        const uint8_t* a = data + index * align;
        const uint8_t* b = data + next * align;
        const float l0 = sampleAt(a, voice.bitsPerSample), l1 = sampleAt(b, voice.bitsPerSample);
        const float r0 = stereo ? sampleAt(a + bytes, voice.bitsPerSample) : l0;
        const float r1 = stereo ? sampleAt(b + bytes, voice.bitsPerSample) : l1;
        out[2 * i] += voice.gain * (l0 + (l1 - l0) * t);
        out[2 * i + 1] += voice.gain * (r0 + (r1 - r0) * t);
        voice.position += step;
    }
    // Stops a one-shot voice that reached the end exactly on this period's last frame, rather than
    // on the next mix.
    if (!voice.looping && voice.position >= end) voice.playing = false;
}

}  // namespace vantrel
