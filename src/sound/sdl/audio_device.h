#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/sdl/audio_mixer.h"
#include "sound/wave_writer.h"

namespace vantrel {

// An audio output with the mixer that feeds it. Players add their voices to
// the mixer and call pump() from the main thread before they look at play
// positions.
class IAudioDevice {
  public:
    explicit IAudioDevice(int sampleRate) : m_mixer(sampleRate) {}
    virtual ~IAudioDevice() = default;
    IAudioDevice(const IAudioDevice&) = delete;
    IAudioDevice& operator=(const IAudioDevice&) = delete;

    CAudioMixer& mixer() { return m_mixer; }
    // Devices that are not driven by a sound card mix the time that has
    // passed since the last call here.
    virtual void pump() {}

  private:
    CAudioMixer m_mixer;
};

// The sound card through SDL: stereo float samples, mixed in SDL's audio
// thread.
class CSdlAudioDevice : public IAudioDevice {
  public:
    ~CSdlAudioDevice() override;

    // The process-wide device, opened on first use and closed when the last
    // holder lets go; null when SDL cannot open an audio device.
    static std::shared_ptr<IAudioDevice> shared();

  private:
    struct CCallbackTarget {
        CAudioMixer* mixer = nullptr;
    };

    CSdlAudioDevice(SDL_AudioDeviceID id, int sampleRate);
    static void callback(void* target, Uint8* stream, int length);

    SDL_AudioDeviceID m_id;
    std::unique_ptr<CCallbackTarget> m_target;
};

// A device without output for headless runs and machines without a sound
// card: play positions follow a millisecond clock that the caller drives, so
// playback is deterministic. The mixed samples can be kept for inspection.
class CSilentAudioDevice : public IAudioDevice {
  public:
    CSilentAudioDevice(int sampleRate, std::function<uint32_t()> clockMs);

    // Mixes every frame due between the previous call and the clock's now.
    void pump() override;
    // Keeps the mixed stereo samples until takeCaptured().
    void setCapture(bool on) { m_capture = on; }
    std::vector<float> takeCaptured();
    // Also writes every mixed frame to this WAVE file (16-bit stereo at the
    // device rate) from now on, so the file follows the clock frame by frame.
    // True when the file cannot be created.
    bool setWaveOut(const std::string& path);
    // Completes and closes that file; what is mixed later is not written.
    void closeWaveOut() { m_waveOut.reset(); }

  private:
    std::function<uint32_t()> m_clock;
    uint32_t m_start;
    uint64_t m_mixedFrames = 0;
    bool m_capture = false;
    std::vector<float> m_captured;
    std::vector<float> m_scratch;
    std::unique_ptr<CWaveWriter> m_waveOut;
};

// The shared SDL device, or a silent device on the monotonic clock when no
// audio device opens (sounds then still end and call their handlers).
std::shared_ptr<IAudioDevice> openSystemAudioDevice();

}  // namespace vantrel
