// links: vantrel_sound
// Cost of mixing one device period (1024 stereo frames at 44.1 kHz): 8
// looping 16-bit stereo voices at 22.05 kHz (rate conversion on every voice);
// and a game's load of one music stream plus 16 effect voices, 8 of them
// rate-converted, with the time reported as a share of the period's duration.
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

std::shared_ptr<vantrel::CAudioVoice> loopingVoice(int channels, int rate, int seed) {
    auto voice = std::make_shared<vantrel::CAudioVoice>();
    voice->channels = channels;
    voice->bitsPerSample = 16;
    voice->sampleRate = rate;
    voice->buffer.resize(size_t(rate) * size_t(channels) * 2);
    for (size_t i = 0; i < voice->buffer.size(); ++i) voice->buffer[i] = uint8_t(i * 7 + seed);
    voice->looping = true;
    voice->playing = true;
    voice->gain = 0.5f;
    return voice;
}

void BM_MixMusicAndSixteenEffects(benchmark::State& state) {
    constexpr size_t kPeriod = 1024;
    vantrel::CAudioMixer mixer(44100);
    // The music: a 44.1 kHz stereo stream buffer (two 5 s halves).
    mixer.add(loopingVoice(2, 44100, 0));
    // Effects: 8 at the device rate (mono), 8 rate-converted (22.05 kHz stereo).
    for (int v = 0; v < 8; ++v) mixer.add(loopingVoice(1, 44100, v + 1));
    for (int v = 0; v < 8; ++v) mixer.add(loopingVoice(2, 22050, v + 9));
    std::vector<float> out(kPeriod * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of mixing per second of sound: the share of one core that
    // playing this load takes.
    state.counters["share_of_period"] =
        benchmark::Counter(double(state.iterations()) * double(kPeriod) / 44100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixMusicAndSixteenEffects);

}  // namespace

BENCHMARK_MAIN();
