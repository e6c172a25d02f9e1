/*
 * Composes the demo's five sounds from notes and gives them their names and stream serial numbers.
 * Each private function builds one CSynthTrack at 44.1 kHz, places notes at beat times, and
 * normalises the result so its peak does not depend on how many notes overlap. makeDemoSounds
 * lists the sounds in a fixed order. writeDemoSounds numbers them from 1 in that order, and the
 * music tool's name filter repeats that numbering so each file keeps the same serial.
 */
#include "tracks.h"

#include "ogg_output.h"

namespace vantrel {

namespace {
using Timbre = CSynthTrack::Timbre;
constexpr int kRate = 44100;

struct Chord {
    int keys[3];
};

// The title theme at 96 beats per minute in C major.
constexpr double kTitleBeat = 60.0 / 96;

CSynthTrack titleIntro() {
    const double beat = kTitleBeat;
    // At 96 beats per minute a beat is 0.625 s, so the intro lasts 5 s.
    CSynthTrack t(kRate, 8 * beat);
    const int arpeggio[] = {60, 64, 67, 72, 76, 79, 84, 79, 76, 72, 67, 64};
    // Twelve half-beat steps fill the first six beats; each note lasts 0.9 beat, so it overlaps
    // the next, and alternate notes sit left and right.
    for (int i = 0; i < 12; ++i)
        t.note(i * beat / 2, beat * 0.9, arpeggio[i], 0.35, Timbre::kPluck, i % 2 ? 0.3 : -0.3);
    for (int key : {48, 55, 64}) t.note(0, 6 * beat, key, 0.25, Timbre::kPad);
    // The last two beats lean on G towards the loop.
    for (int key : {43, 50, 59, 65}) t.note(6 * beat, 2 * beat, key, 0.22, Timbre::kPad);
    t.note(6 * beat, beat, 74, 0.4, Timbre::kPluck, 0.2);
    t.note(7 * beat, beat, 71, 0.4, Timbre::kPluck, 0.2);
    t.normalise(0.5);
    return t;
}

CSynthTrack titleLoop() {
    const double beat = kTitleBeat;
    // Four bars of four beats, which is 10 s at this tempo.
    CSynthTrack t(kRate, 16 * beat);
    const Chord chords[] = {{{48, 55, 64}}, {{45, 52, 60}}, {{41, 48, 57}}, {{43, 50, 59}}};
    for (int bar = 0; bar < 4; ++bar) {
        for (int key : chords[bar].keys) t.note(bar * 4 * beat, 4 * beat, key, 0.22, Timbre::kPad);
        for (int b = 0; b < 4; ++b)
            t.note((bar * 4 + b) * beat, beat * 0.95, chords[bar].keys[0] - 12, 0.3, Timbre::kPluck,
                   -0.2);
    }
    struct Note {
        double beats;
        int key;
    };
    // The melody's durations add up to 16 beats, so it fills the loop exactly.
    const Note melody[] = {{1, 76}, {1, 79},   {1.5, 84}, {0.5, 83}, {2, 81},
                           {1, 76}, {1, 72},   {1, 77},   {1, 81},   {1, 84},
                           {1, 81}, {1.5, 79}, {0.5, 77}, {1, 74},   {1, 71}};
    double at = 0;
    for (const Note& n : melody) {
        t.note(at * beat, n.beats * beat * 0.95, n.key, 0.4, Timbre::kPluck, 0.25);
        at += n.beats;
    }
    t.normalise(0.5);
    return t;
}

// The scene theme at 80 beats per minute in F major, in broken chords.
CSynthTrack sceneLoop() {
    // A beat is 0.75 s here, so the 16-beat loop lasts 12 s.
    const double beat = 60.0 / 80;
    CSynthTrack t(kRate, 16 * beat);
    const int chords[4][4] = {
        {53, 57, 60, 65}, {50, 57, 62, 65}, {46, 53, 58, 62}, {48, 55, 60, 64}};
    // The pattern indexes the chord's four keys in an up-and-down order for eight half-beat notes
    // per bar.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = 0; bar < 4; ++bar) {
        for (int i = 0; i < 3; ++i)
            t.note(bar * 4 * beat, 4 * beat, chords[bar][i] - 12, 0.18, Timbre::kPad);
        for (int e = 0; e < 8; ++e)
            t.note((bar * 4 + e / 2.0) * beat, beat * 0.9, chords[bar][pattern[e]] + 12, 0.3,
                   Timbre::kPluck, e % 2 ? 0.35 : -0.35);
    }
    t.normalise(0.45);
    return t;
}

CSynthTrack click() {
    CSynthTrack t(kRate, 0.08);
    // Key 96 is about 2093 Hz.
    t.note(0, 0.08, 96, 0.5, Timbre::kBell);
    t.normalise(0.6);
    return t;
}

// A hummed line of four syllables, rising and falling like a short phrase.
CSynthTrack voiceLine() {
    CSynthTrack t(kRate, 1.6);
    // The syllables are separated by short gaps: the first ends at 0.30 s and the second starts at
    // 0.34 s.
    t.glide(0.00, 0.30, 57, 60, 0.5, Timbre::kVoice);
    t.glide(0.34, 0.26, 60, 59, 0.5, Timbre::kVoice);
    t.glide(0.64, 0.32, 62, 64, 0.5, Timbre::kVoice);
    // The last syllable ends at 1.55 s, inside the 1.6 s track.
    t.glide(1.00, 0.55, 64, 57, 0.5, Timbre::kVoice);
    t.normalise(0.6);
    return t;
}
}  // namespace

std::vector<CDemoSound> makeDemoSounds() {
    std::vector<CDemoSound> sounds;
    sounds.push_back({"title_a", titleIntro()});
    sounds.push_back({"title_b", titleLoop()});
    sounds.push_back({"scene", sceneLoop()});
    sounds.push_back({"click", click()});
    sounds.push_back({"voice", voiceLine()});
    return sounds;
}

bool writeDemoSounds(const std::string& folder, std::string& error) {
    // Serial numbers start at 1 and follow the list order; the first file that fails stops the
    // run.
    int serial = 1;
    for (const CDemoSound& sound : makeDemoSounds()) {
        const std::string path = folder + "/" + sound.file + ".ogg";
        if (writeOgg(path, sound.track, serial++)) {
            error = path + ": cannot write the file";
            return true;
        }
    }
    return false;
}

}  // namespace vantrel
