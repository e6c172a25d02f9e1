/*
 * Maps 0-1000 volumes to hundredths of a decibel and back to a linear gain; volume 500 gives -602,
 * whose gain is about 0.5.
 */
#include "sound/volume.h"

#include <cmath>

namespace vantrel {

int volumeToAttenuation(int volume) {
    if (volume >= 1000) return 0;
    if (volume <= 0) return -10000;
    return int(std::log10(volume / 1000.0) * 20.0 * 100.0);
}

float attenuationToGain(int hundredthsDb) {
    if (hundredthsDb <= -10000) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return float(std::pow(10.0, hundredthsDb / 2000.0));
}

}  // namespace vantrel
