/*
 * Opens the process-wide SDL output device, or falls back to a silent device, and drives the
 * shared mixer from either one. On the SDL path, SDL's audio thread calls a static callback whose
 * user data is a small target struct owned by the device, so the callback reaches the mixer
 * without holding the device. The silent device mixes only when pump() is called, catching up to a
 * millisecond clock that the caller supplies. openSystemAudioDevice tries the SDL device first and
 * returns a silent one when that yields null.
 */
#include "sound/sdl/audio_device.h"

#include <algorithm>
#include <mutex>

#include "base/clock.h"
#include "debug/log.h"

namespace vantrel {

CSdlAudioDevice::CSdlAudioDevice(SDL_AudioDeviceID id, int sampleRate)
    : IAudioDevice(sampleRate), m_id(id) {}

CSdlAudioDevice::~CSdlAudioDevice() {
    // Closing waits for the audio thread, so the callback never sees a
    // destroyed mixer.
    SDL_CloseAudioDevice(m_id);
    // Balances the SDL_InitSubSystem call that shared() made before this device was opened.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void CSdlAudioDevice::callback(void* target, Uint8* stream, int length) {
    CAudioMixer* mixer = static_cast<CCallbackTarget*>(target)->mixer;
    auto* out = reinterpret_cast<float*>(stream);
    // Each stereo float frame takes 8 bytes, so an 8192-byte period is 1024 frames.
    const size_t frames = size_t(length) / (2 * sizeof(float));
    if (!mixer) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    mixer->mix(out, frames);
    // Voices are added together, so the mix can exceed full scale; values are held to [-1, 1]
    // before SDL takes them.
    for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::shared_ptr<IAudioDevice> CSdlAudioDevice::shared() {
    static std::mutex mutex;
    static std::weak_ptr<IAudioDevice> current;
    std::lock_guard<std::mutex> lock(mutex);
    // While any holder keeps the device alive, every caller shares it; once all holders let go,
    // the next call opens a new device.
    if (auto device = current.lock()) return device;

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(1, "音声出力を初期化できません: %s", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &CSdlAudioDevice::callback;
    SDL_AudioSpec have{};
    // The callback's target is filled in once the device object exists; SDL
    // opens devices paused, so the callback cannot run before that.
    auto target = std::make_unique<CCallbackTarget>();
    want.userdata = target.get();
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        log(1, "音声出力を開けません: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // have.freq is the rate SDL granted, which may differ from 44100 because frequency changes are
    // allowed, so the mixer resamples to the real rate.
    std::shared_ptr<CSdlAudioDevice> device(new CSdlAudioDevice(id, have.freq));
    target->mixer = &device->mixer();
    device->m_target = std::move(target);
    SDL_PauseAudioDevice(id, 0);
    current = device;
    return device;
}

CSilentAudioDevice::CSilentAudioDevice(int sampleRate, std::function<uint32_t()> clockMs)
    : IAudioDevice(sampleRate), m_clock(std::move(clockMs)), m_start(m_clock ? m_clock() : 0) {}

void CSilentAudioDevice::pump() {
    if (!m_clock) return;
    // Unsigned subtraction keeps the elapsed time right across one wrap of the 32-bit clock.
    const uint32_t elapsed = m_clock() - m_start;
    const uint64_t due = uint64_t(elapsed) * uint64_t(mixer().sampleRate()) / 1000;
    constexpr size_t kChunk = 4096;
    // At 44100 Hz and 500 ms after start, due is 22050 frames, mixed as five chunks of 4096 and
    // one of 1570; a later call mixes only the frames beyond m_mixedFrames.
    while (m_mixedFrames < due) {
        const size_t frames = size_t(std::min<uint64_t>(due - m_mixedFrames, kChunk));
        m_scratch.resize(frames * 2);
        mixer().mix(m_scratch.data(), frames);
        if (m_capture) m_captured.insert(m_captured.end(), m_scratch.begin(), m_scratch.end());
        m_mixedFrames += frames;
    }
}

std::vector<float> CSilentAudioDevice::takeCaptured() {
    std::vector<float> out;
    out.swap(m_captured);
    return out;
}

std::shared_ptr<IAudioDevice> openSystemAudioDevice() {
    if (auto device = CSdlAudioDevice::shared()) return device;
    log(1, "音声は鳴らさずに再生を続けます");
    return std::make_shared<CSilentAudioDevice>(
        44100, [] { return CTimerResolution::instance().milliseconds(); });
}

}  // namespace vantrel
