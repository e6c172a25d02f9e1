// links: vantrel_sound
// Cost of mixing: one device period (1024 stereo frames at 44.1 kHz) with 8
// looping 16-bit stereo voices at 22.05 kHz (rate conversion on every voice).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sound/sdl/audio_mixer.h"

namespace {

void BM_MixEightVoices(benchmark::State& state) {
    vantrel::CAudioMixer mixer(44100);
    for (int v = 0; v < 8; ++v) {
        auto voice = std::make_shared<vantrel::CAudioVoice>();
        voice->channels = 2;
        voice->bitsPerSample = 16;
        voice->sampleRate = 22050;
        voice->buffer.resize(22050 * 4);
        for (size_t i = 0; i < voice->buffer.size(); ++i) voice->buffer[i] = uint8_t(i * 7 + v);
        voice->looping = true;
        voice->playing = true;
        voice->gain = 0.5f;
        mixer.add(voice);
    }
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixEightVoices);

}  // namespace

BENCHMARK_MAIN();
