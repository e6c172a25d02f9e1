#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel {

// One player's PCM as the mixer sees it: a buffer of little-endian samples
// (8-bit unsigned or 16/24/32-bit signed, one or two channels) with a play
// position. Every field is guarded by the mutex of the mixer the voice is in.
struct CAudioVoice {
    std::vector<uint8_t> buffer;
    int channels = 1;
    int bitsPerSample = 16;
    int sampleRate = 44100;
    // Sample frames, 32.32 fixed point, so rates other than the device's
    // advance by fractions of a frame.
    uint64_t position = 0;
    bool playing = false;
    // Wraps around at the end of the buffer instead of stopping.
    bool looping = false;
    float gain = 1.0f;

    int blockAlign() const { return channels * (bitsPerSample / 8); }
    size_t frames() const { return buffer.size() / size_t(blockAlign()); }
    // The byte offset of the frame being played.
    size_t cursorBytes() const { return size_t(position >> 32) * size_t(blockAlign()); }
};

// Adds the playing voices into a stereo float stream of the device rate,
// converting sample formats and rates (linear interpolation).
class CAudioMixer {
  public:
    explicit CAudioMixer(int sampleRate);

    int sampleRate() const { return m_sampleRate; }
    // Guards every voice of this mixer; held by mix() for one device period.
    std::mutex& mutex() { return m_mutex; }

    void add(std::shared_ptr<CAudioVoice> voice);
    void remove(const CAudioVoice* voice);
    // Overwrites `frames` stereo frames of `out` with the mix of the playing
    // voices and moves their positions on. Takes the mutex.
    void mix(float* out, size_t frames);

  private:
    void mixVoice(CAudioVoice& voice, float* out, size_t frames) const;

    const int m_sampleRate;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<CAudioVoice>> m_voices;
};

}  // namespace vantrel
