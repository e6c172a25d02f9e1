#pragma once

namespace vantrel {

// Volumes 0-1000 become an attenuation in hundredths of a decibel:
// 1000 and above give 0, 0 and below give -10000 (silence), anything between
// truncate(log10(v / 1000) * 2000), so 500 gives -602 (about -6 dB).
int volumeToAttenuation(int volume);
// The linear gain of an attenuation in hundredths of a decibel; -10000 and
// below give 0.
float attenuationToGain(int hundredthsDb);

}  // namespace vantrel
