// Music, effects and voices in headless runs, heard through -wavout: the
// mixed output is a 44.1 kHz 16-bit stereo WAVE file that follows the
// virtual clock (frame n is mixed up to its clock time).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/clock.h"
#include "scenario_game.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace test;

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

void put16(std::string& out, uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A mono 16-bit WAVE at 44.1 kHz, `ms` long: a sine of `frequency` Hz, or a
// constant level when the frequency is 0.
std::string tone(double frequency, double level, int ms) {
    const uint32_t frames = uint32_t(uint64_t(ms) * kRate / 1000);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = frequency == 0 ? level : level * std::sin(2 * kPi * frequency * i / kRate);
        put16(data, uint16_t(int16_t(std::lrint(v * 32767))));
    }
    std::string file = "RIFF";
    put32(file, 36 + uint32_t(data.size()));
    file += "WAVEfmt ";
    put32(file, 16);
    put16(file, 1);
    put16(file, 1);
    put32(file, kRate);
    put32(file, kRate * 2);
    put16(file, 2);
    put16(file, 16);
    file += "data";
    put32(file, uint32_t(data.size()));
    return file + data;
}

// The left channel of what -wavout wrote (the right one is the same for
// mono sounds); empty when the file is not the expected format.
std::vector<float> readOutput(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") ||
        u16(20) != 1 || u16(22) != 2 || u32(24) != kRate || u16(34) != 16 ||
        bytes.compare(36, 4, "data") != 0 || u32(40) != bytes.size() - 44 ||
        u32(4) != bytes.size() - 8)
        return {};
    std::vector<float> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(float(int16_t(uint16_t(u16(at)))) / 32768.0f);
    return left;
}

size_t sampleAt(double ms) {
    return size_t(ms * kRate / 1000);
}

double rms(const std::vector<float>& s, int fromMs, int toMs) {
    double sum = 0;
    const size_t from = sampleAt(fromMs), to = std::min(sampleAt(toMs), s.size());
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// The amplitude of the `frequency` Hz part of the window (the test tones
// have whole numbers of periods in 100 ms, so they do not leak into each
// other).
double amplitude(const std::vector<float>& s, double frequency, int fromMs, int toMs) {
    double sine = 0, cosine = 0;
    const size_t from = sampleAt(fromMs), to = std::min(sampleAt(toMs), s.size());
    for (size_t i = from; i < to; ++i) {
        sine += s[i] * std::sin(2 * kPi * frequency * double(i) / kRate);
        cosine += s[i] * std::cos(2 * kPi * frequency * double(i) / kRate);
    }
    return to > from ? 2 * std::hypot(sine, cosine) / double(to - from) : 0;
}

// The milliseconds of frame `frame` (1 = the first) from the start of the
// output, as the headless clock gives them.
uint32_t frameMs(int frame) {
    CVirtualClock clock;
    for (int i = 1; i < frame; ++i) clock.advance();
    return clock.milliseconds() - CVirtualClock::kStartMs;
}

// A game with the tones a (500 Hz) and b (1500 Hz), 1 s each, at level 0.5.
class SoundGame : public ScenarioGame {
  public:
    static constexpr double kA = 500, kB = 1500, kLevel = 0.5;

    SoundGame() {
        write("a.wav", tone(kA, kLevel, 1000));
        write("b.wav", tone(kB, kLevel, 1000));
    }
    // Runs `scenario` for `frames` frames; `out` receives the sound.
    Result play(const std::string& scenario, int frames, std::vector<float>& out) const {
        write("main.iet", scenario);
        const fs::path wave = path() / "out.wav";
        fs::remove(wave);
        Result r = run(frames, {"-wavout", wave.string()});
        out = readOutput(wave);
        return r;
    }
};

#define EXPECT_LEVEL(actual, expected) EXPECT_NEAR(actual, expected, 0.02 * SoundGame::kLevel)

TEST(SoundScenario, FadeInRisesFromSilenceOverTwoSecondsAndSfadeSetsTheGainAtOnce) {
    SoundGame game;
    std::vector<float> s;
    auto r =
        game.play("[splay file=a time=2000]\n[wait time=2500]\n[sfade gain=300]\n[stop]\n", 200, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    // Up to the last frame: 199 frame periods.
    ASSERT_EQ(s.size(), sampleAt(frameMs(200)));
    const double full = SoundGame::kLevel / std::sqrt(2.0);
    EXPECT_LT(rms(s, 0, 100), 0.01 * full);
    for (int w = 1; w < 20; ++w)
        EXPECT_GT(rms(s, w * 100, w * 100 + 100), rms(s, w * 100 - 100, w * 100)) << w;
    EXPECT_NEAR(rms(s, 2100, 2400), full, 0.01);
    // gain 300: -10.45 dB.
    EXPECT_NEAR(rms(s, 2600, 3300), full * std::pow(10.0, -1045 / 2000.0), 0.01);
    EXPECT_EQ(r.log.find("指定されたファイル"), std::string::npos);
}

TEST(SoundScenario, CrossFadeLowersTheOldTrackWhileTheNewOneRises) {
    SoundGame game;
    std::vector<float> s;
    auto r =
        game.play("[splay file=a]\n[wait time=500]\n[sxfade file=b time=1000]\n[stop]\n", 120, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    ASSERT_FALSE(s.empty());
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 200, 500), SoundGame::kLevel);
    EXPECT_LT(amplitude(s, SoundGame::kB, 200, 500), 0.001);
    for (int w = 7; w < 15; ++w) {
        EXPECT_LT(amplitude(s, SoundGame::kA, w * 100, w * 100 + 100),
                  amplitude(s, SoundGame::kA, w * 100 - 100, w * 100))
            << w;
        EXPECT_GT(amplitude(s, SoundGame::kB, w * 100, w * 100 + 100),
                  amplitude(s, SoundGame::kB, w * 100 - 100, w * 100))
            << w;
    }
    // After the fade the old track is gone and the new one is at full level.
    EXPECT_LT(amplitude(s, SoundGame::kA, 1600, 1900), 0.001);
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 1600, 1900), SoundGame::kLevel);
}

TEST(SoundScenario, ASecondSoundOnAChannelStopsTheFirstAndSkippableSoundsAreSkipped) {
    SoundGame game;
    std::vector<float> s;
    auto r = game.play(
        "[seplay id=x file=a loop=1]\n[wait time=500]\n[seplay id=x file=b loop=1]\n"
        "[var system=get_sound_info name=info]\n[stop]\n",
        60, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 200, 500), SoundGame::kLevel);
    EXPECT_LT(amplitude(s, SoundGame::kA, 600, 900), 0.001);
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 600, 900), SoundGame::kLevel);
    EXPECT_EQ(r.var("info.size"), "1");
    EXPECT_EQ(r.var("info.0.id"), "x");
    EXPECT_EQ(r.var("info.0.playing"), "1");
    EXPECT_EQ(r.var("info.playing"), "0");

    // While skipping, a skippable sound plays nothing and leaves no channel.
    r = game.play(
        "[skip unread=1]\n[exec command=skip]\n[seplay id=x file=a loop=1 skippable=1]\n"
        "[seplay id=y file=b loop=1]\n[var system=get_sound_info name=info]\n"
        "[var system=get_sound_info id=x name=xinfo]\n[stop]\n",
        30, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_LT(amplitude(s, SoundGame::kA, 100, 400), 0.001);
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 100, 400), SoundGame::kLevel);
    EXPECT_EQ(r.var("info.size"), "1");
    EXPECT_EQ(r.var("info.0.id"), "y");
    EXPECT_EQ(r.var("xinfo.playing"), "0");
    EXPECT_FALSE(r.has("xinfo.gain"));
}

// -6.02 dB: the level of volume 500.
const double kHalf = SoundGame::kLevel * std::pow(10.0, -602 / 2000.0);

TEST(SoundScenario, ChannelGainFollowsItsVariableOnTheNextFrameUnlessAFadeRuns) {
    SoundGame game;
    std::vector<float> s;
    auto r = game.play(
        "[seplay id=x file=a loop=1]\n[sefadein id=y file=b loop=1 time=1000]\n"
        "[wait time=300]\n[var name=s.segain.x data=500]\n[var name=s.segain.y data=500]\n"
        "[stop]\n",
        90, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 100, 300), SoundGame::kLevel);
    // Set in a frame soon after 300 ms: the next frame applies it.
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 350, 550), kHalf);
    // y is still fading in towards 1000 ...
    EXPECT_GT(amplitude(s, SoundGame::kB, 900, 1000), 0.8 * SoundGame::kLevel);
    // ... and takes its variable once the fade is over.
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 1100, 1400), kHalf);
}

TEST(SoundScenario, MasterVolumesScaleTheOutputWithoutChangingStoredVolumes) {
    SoundGame game;
    std::vector<float> s;
    auto r = game.play(
        "[splay file=a]\n[seplay id=x file=b loop=1]\n[wait time=300]\n"
        "[var name=s.bgmvol data=500]\n[var name=s.sevol data=500]\n[wait time=100]\n"
        "[var system=get_sound_info name=info]\n[wait time=200]\n"
        "[var name=s.bgmvol data=1000]\n[stop]\n",
        70, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 100, 300), SoundGame::kLevel);
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 100, 300), SoundGame::kLevel);
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 400, 600), kHalf);
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 400, 600), kHalf);
    EXPECT_EQ(r.var("info.0.gain"), "1000");
    // The music's own volume is still 1000.
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 700, 1000), SoundGame::kLevel);
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 700, 1000), kHalf);
}

// The first frame whose clock reaches `ms`.
int firstFrameAt(uint32_t ms) {
    int frame = 1;
    while (frameMs(frame) < ms) ++frame;
    return frame;
}

// The first sample from `from` on whose level is at least `level`.
size_t onset(const std::vector<float>& s, size_t from, float level) {
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs(s[i]) >= level) return i;
    return s.size();
}

TEST(SoundScenario, SoundFinishHandlerFiresOnTheFrameTheSoundEnds) {
    SoundGame game;
    // A constant level for 500 ms; the handler starts another constant.
    game.write("c.wav", tone(0, 0.5, 500));
    game.write("d.wav", tone(0, 0.25, 500));
    std::vector<float> s;
    auto r = game.play(
        "[seplay id=x file=c]\n[setonsoundfinish id=x label=done]\n"
        "[setonsoundfinish id=nothere label=never]\n[stop]\n"
        "*done\n[seplay id=y file=d]\n[stop]\n*never\n[seplay id=z file=a]\n[stop]\n",
        60, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    ASSERT_GT(s.size(), sampleAt(900));
    EXPECT_NEAR(s[sampleAt(250)], 0.5, 0.001);
    // c ends at 500 ms; the frame that mixes its end runs the handler, whose
    // sound starts at that frame's time.
    const size_t end = sampleAt(500);
    EXPECT_NEAR(s[end - 1], 0.5, 0.001);
    EXPECT_EQ(onset(s, end, 0.2f), sampleAt(frameMs(firstFrameAt(500))));
    EXPECT_NEAR(s[sampleAt(800)], 0.25, 0.001);
    EXPECT_LT(amplitude(s, SoundGame::kA, 600, 900), 0.001);
}

TEST(SoundScenario, AutoModeWaitsForTheListedVoiceChannel) {
    SoundGame game;
    game.write("v.wav", tone(0, 0.5, 2000));
    std::vector<float> s;
    auto r = game.play(
        "[automode syncse=v stopbystop=0]\n[exec command=automode]\n[voice id=v file=v]\n[@]\n"
        "[seplay id=m file=b]\n[stop]\n",
        180, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    ASSERT_FALSE(s.empty());
    // s.automodewait (1000 ms) has passed long before; the voice holds the
    // click wait until it ends at 2000 ms.
    EXPECT_LT(amplitude(s, SoundGame::kB, 1000, 2000), 0.001);
    const size_t start = onset(s, sampleAt(2000), 0.1f);
    EXPECT_GE(start, sampleAt(2000));
    EXPECT_LT(start, sampleAt(2100));
    EXPECT_LEVEL(amplitude(s, SoundGame::kB, 2100, 2500), SoundGame::kLevel);
}

TEST(SoundScenario, MissingOrBrokenFilesAreReportedAndTheGameGoesOn) {
    SoundGame game;
    game.write("broken.ogg", "OggS but not really a sound file");
    std::vector<float> s;
    auto r = game.play(
        "[splay file=nothere]\n[seplay id=x file=broken]\n[sxfade file=broken.ogg time=100]\n"
        "[seplay id=y file=a loop=1]\n[var system=get_sound_info name=info]\n[stop]\n",
        30, s);
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    const char* tail = " 指定されたファイルは見つからないか、非対応形式です。";
    EXPECT_NE(r.log.find(std::string("main.iet(1): [splay file=\"nothere\"]") + tail),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find(std::string("main.iet(2): [seplay file=\"broken\"]") + tail),
              std::string::npos);
    EXPECT_NE(r.log.find(std::string("main.iet(3): [sxfade file=\"broken.ogg\"]") + tail),
              std::string::npos);
    EXPECT_EQ(r.var("info.size"), "1");
    EXPECT_EQ(r.var("info.0.id"), "y");
    EXPECT_LEVEL(amplitude(s, SoundGame::kA, 100, 400), SoundGame::kLevel);
}

}  // namespace
}  // namespace vantrel
