// The Ogg Vorbis loader: the stream decoded read to its end.
#include "sound/vorbis.h"
#include "support/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return vantrel::fuzz::fuzzSoundLoader<vantrel::CVorbisLoader>("sound.ogg", data, size);
}
