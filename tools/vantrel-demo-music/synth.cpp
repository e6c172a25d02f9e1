/*
 * Builds sounds by adding notes, sample by sample, into the track's two float channels. glide is
 * the only place samples are made: for each frame it advances a phase by the current key's
 * frequency, multiplies the timbre's waveform by its envelope, and adds the result to both
 * channels with equal-power pan gains. note is a glide whose start and end keys are equal.
 * Overlapping notes simply sum, so samples can exceed 1 until normalise rescales the track to the
 * chosen peak.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {
constexpr double kTwoPi = 6.28318530717958647692;

// The loudness of a note `t` seconds in, `length` long.
double envelope(CSynthTrack::Timbre timbre, double t, double length) {
    // The defaults serve kPluck: an 8 ms rise, then an exponential fall with a 0.6 s time
    // constant; a decay of 1e9 keeps the level practically flat.
    double attack = 0.008, decay = 0.6;
    switch (timbre) {
        case CSynthTrack::Timbre::kPluck:
            break;
        case CSynthTrack::Timbre::kPad:
            // The pad's swell lasts at most a third of the note, so a 0.9 s note rises for 0.3 s.
            attack = std::min(0.35, length / 3);
            decay = 1e9;
            break;
        case CSynthTrack::Timbre::kBell:
            attack = 0.002;
            decay = 0.025;
            break;
        case CSynthTrack::Timbre::kVoice:
            attack = 0.04;
            decay = 1e9;
            break;
    }
    // Every timbre ends with a linear fade over the last quarter of the note, capped at 80 ms, so
    // each note reaches zero at its end.
    const double release = std::min(0.08, length / 4);
    double level = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    if (t > length - release) level *= std::max(0.0, (length - t) / release);
    return level;
}

// One sample of the waveform at `phase` (cycles) and `t` seconds in.
double wave(CSynthTrack::Timbre timbre, double phase, double t) {
    switch (timbre) {
        case CSynthTrack::Timbre::kPluck:
            return std::sin(kTwoPi * phase) +
                   0.35 * std::exp(-t * 6) * std::sin(kTwoPi * 2 * phase) +
                   0.12 * std::exp(-t * 9) * std::sin(kTwoPi * 3 * phase);
        case CSynthTrack::Timbre::kPad:
            // The partial at 1.003 times the fundamental beats slowly against it, and halving the
            // sum keeps the three partials near the other timbres' scale.
            return (std::sin(kTwoPi * phase) + 0.6 * std::sin(kTwoPi * phase * 1.003) +
                    0.4 * std::sin(kTwoPi * phase * 2.0)) /
                   2;
        case CSynthTrack::Timbre::kBell:
            return std::sin(kTwoPi * phase) + 0.5 * std::sin(kTwoPi * 2.76 * phase);
        case CSynthTrack::Timbre::kVoice:
            // Harmonics shaped like an open vowel (strong 2nd to 4th).
            return 0.5 * std::sin(kTwoPi * phase) + 0.8 * std::sin(kTwoPi * 2 * phase) +
                   0.6 * std::sin(kTwoPi * 3 * phase) + 0.3 * std::sin(kTwoPi * 4 * phase) +
                   0.1 * std::sin(kTwoPi * 6 * phase);
    }
    return 0;
}
}  // namespace

double keyFrequency(double key) {
    // Equal temperament from A at 440 Hz: key 69 gives 440 Hz, key 81 gives 880 Hz, and key 60
    // gives about 261.6 Hz.
    return 440.0 * std::pow(2.0, (key - 69) / 12);
}

CSynthTrack::CSynthTrack(int rate, double seconds)
    : m_rate(rate),
      m_left(size_t(std::lround(seconds * rate)), 0.0f),
      m_right(m_left.size(), 0.0f) {}

void CSynthTrack::note(double start, double length, double key, double level, Timbre timbre,
                       double pan) {
    glide(start, length, key, key, level, timbre, pan);
}

void CSynthTrack::glide(double start, double length, double key, double endKey, double level,
                        Timbre timbre, double pan) {
    const size_t first = size_t(std::lround(start * m_rate));
    const size_t count = size_t(std::lround(length * m_rate));
    // Equal-power pan: pan 0 gives each side level × √0.5 ≈ 0.707 × level, and pan 1 sends
    // everything to the right.
    const double leftGain = level * std::sqrt((1 - pan) / 2);
    const double rightGain = level * std::sqrt((1 + pan) / 2);
    double phase = 0;
    // The loop stops at the track's end, so any part of a note past it is cut off, not wrapped.
    for (size_t i = 0; i < count && first + i < m_left.size(); ++i) {
        const double t = double(i) / m_rate;
        // The key moves linearly from `key` to endKey over `length`; only the voice timbre adds a
        // ±0.15-semitone vibrato at 5.5 Hz.
        double k = key + (endKey - key) * t / length;
        if (timbre == Timbre::kVoice) k += 0.15 * std::sin(kTwoPi * 5.5 * t);
        // Accumulating the phase from the frequency keeps the waveform continuous while the pitch
        // changes.
        phase += keyFrequency(k) / m_rate;
        const double v = envelope(timbre, t, length) * wave(timbre, phase, t);
        m_left[first + i] += float(v * leftGain);
        m_right[first + i] += float(v * rightGain);
    }
}

void CSynthTrack::normalise(double peak) {
    float loudest = 0;
    for (size_t i = 0; i < m_left.size(); ++i)
        loudest = std::max({loudest, std::fabs(m_left[i]), std::fabs(m_right[i])});
    // A silent track is left unchanged, which also avoids dividing by zero.
    if (loudest == 0) return;
    const float scale = float(peak / loudest);
    for (size_t i = 0; i < m_left.size(); ++i) {
        m_left[i] *= scale;
        m_right[i] *= scale;
    }
}

}  // namespace vantrel
