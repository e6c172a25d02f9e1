// links: vantrel_sound
// Start latency of a sound on SDL's audio device with the "dummy" driver
// (which consumes samples in real time, as a sound card does): the time from
// the moment a player starts a sound until the audio thread has mixed its
// first samples into a device buffer. The target is at most one device
// period (1024 frames, 23.2 ms at 44.1 kHz) plus one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "sound/sdl/audio_device.h"

namespace {

void BM_SoundStartLatency(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::shared_ptr<vantrel::IAudioDevice> device = vantrel::CSdlAudioDevice::shared();
    if (!device) {
        state.SkipWithError("no SDL audio device");
        return;
    }
    auto& mixer = device->mixer();
    double longest = 0;
    for (auto _ : state) {
        // A voice as CSdlSound::play leaves it: a whole buffer, playing from 0.
        auto voice = std::make_shared<vantrel::CAudioVoice>();
        voice->buffer.assign(44100 * 2, 0x40);
        mixer.add(voice);
        const auto start = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(mixer.mutex());
            voice->playing = true;
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mixer.mutex());
                if (voice->position != 0) break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        longest = std::max(longest, seconds);
        state.SetIterationTime(seconds);
        mixer.remove(voice.get());
        // Start the next sound at another point of the device's period.
        std::this_thread::sleep_for(std::chrono::microseconds(7000));
    }
    state.counters["longest_ms"] = longest * 1000;
}
BENCHMARK(BM_SoundStartLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
