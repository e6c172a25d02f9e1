#pragma once

#include <cstddef>
#include <vector>

namespace vantrel {

// A stereo sound being built: notes are added into two float channels at a
// fixed rate. Everything is plain arithmetic, so the same notes always give
// the same samples.
class CSynthTrack {
  public:
    enum class Timbre {
        kPluck,  // a soft plucked string: a few harmonics, quick decay
        kPad,    // a slow swelling chord tone of three detuned partials
        kBell,   // a short bright blip
        kVoice,  // a hummed vowel with vibrato
    };

    CSynthTrack(int rate, double seconds);

    int rate() const { return m_rate; }
    size_t frames() const { return m_left.size(); }
    const std::vector<float>& left() const { return m_left; }
    const std::vector<float>& right() const { return m_right; }

    // Adds one note of `key` (MIDI key number; 69 is A at 440 Hz) from
    // `start` for `length` seconds; it fades to silence by its end, and
    // whatever would pass the end of the track is left out. `pan` goes from
    // -1 (left) to 1 (right).
    void note(double start, double length, double key, double level, Timbre timbre, double pan = 0);
    // A note whose pitch glides from `key` to `endKey`.
    void glide(double start, double length, double key, double endKey, double level, Timbre timbre,
               double pan = 0);
    // Scales the track so that its loudest sample is `peak`.
    void normalise(double peak);

  private:
    int m_rate;
    std::vector<float> m_left, m_right;
};

double keyFrequency(double key);

}  // namespace vantrel
