// The WAVE loader: chunks, format and the PCM data read to its end.
#include "sound/wave.h"
#include "support/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return vantrel::fuzz::fuzzSoundLoader<vantrel::CWaveLoader>("sound.wav", data, size);
}
