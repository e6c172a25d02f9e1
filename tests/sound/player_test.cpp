// Players on the silent device (a clock the test drives) and on SDL's audio
// device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "file/file.h"
#include "file/file_factory.h"
#include "sound/sdl/sdl_sound.h"
#include "sound/volume.h"
#include "sound/wave.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// The mix is stereo, so each millisecond captures 16 floats.
constexpr int kRate = 8000;  // device rate; 8 frames per millisecond

// Sample i of rampPcm16 as the mixer outputs it.
float rampSample(size_t i, int start = 1) {
    // Divides by 32768, and `i % 30000` matches the wrap in `rampPcm16`. For example, i = 0 with
    // start 1 gives 1/32768.
    return float(start + int(i % 30000)) / 32768.0f;
}

class SoundPlayerTest : public ::testing::Test {
  protected:
    SoundPlayerTest() {
        // The silent device reads time from `now`, so audio advances only when `run` moves the
        // clock.
        device = std::make_shared<CSilentAudioDevice>(kRate, [this] { return now; });
        device->setCapture(true);
        factory = std::make_unique<CSdlSoundFactory>(device);
        player = factory->create();
        // Records how many times playback finished and the clock value when it last did.
        player->setFinishHandler([this] {
            ++finished;
            finishedAt = now;
        });
    }

    std::shared_ptr<ISound> wave(const std::string& name, const test::WaveSpec& spec) {
        dir.write(name, test::makeWave(spec));
        return open(name);
    }
    std::shared_ptr<ISound> open(const std::string& name) {
        std::shared_ptr<CFile> file = files->create();
        EXPECT_FALSE(file->open((dir.path() / name).string()));
        auto sound = std::make_shared<CWave>(files);
        EXPECT_FALSE(sound->open(file));
        return sound;
    }
    // Runs frames of `stepMs` until `untilMs`, updating the player each frame.
    void run(uint32_t untilMs, uint32_t stepMs = 5) {
        // The clock moves before `update`, so the first update already sees `stepMs`.
        while (now < untilMs) {
            now += stepMs;
            player->update();
        }
    }
    // The cast holds because the factory is a `CSdlSoundFactory`. It exposes the three-argument
    // `open` and `getHalfSize`.
    CSdlSound& sdl() { return static_cast<CSdlSound&>(*player); }

    uint32_t now = 0;
    int finished = 0;
    uint32_t finishedAt = 0;
    test::TempDir dir;
    std::shared_ptr<CFileFactory> files = std::make_shared<CFileFactory>();
    std::shared_ptr<CSilentAudioDevice> device;
    std::unique_ptr<CSdlSoundFactory> factory;
    std::unique_ptr<ISoundPlayer> player;
};

// The checks show state 0 as stopped, 1 as playing once and 2 as looping.
TEST_F(SoundPlayerTest, WholeSoundPlaysOnceAndFinishesOnce) {
    // 800 frames = 100 ms.
    ASSERT_FALSE(player->open(wave("s.wav", {1, 16, kRate, test::rampPcm16(800, 1)}), true));
    EXPECT_EQ(player->getState(), 0);
    ASSERT_FALSE(player->play(false));
    EXPECT_EQ(player->getState(), 1);
    run(95);
    EXPECT_EQ(player->getState(), 1);
    EXPECT_EQ(finished, 0);
    run(200);
    EXPECT_EQ(player->getState(), 0);
    EXPECT_EQ(finished, 1);
    // With 5 ms steps, the end of the 100 ms sound is reported exactly at 100.
    EXPECT_EQ(finishedAt, 100u);
    const std::vector<float> out = device->takeCaptured();
    // 200 ms × 8 frames × 2 channels = 3200 floats. The mono source appears in both channels,
    // followed by silence after frame 800.
    ASSERT_EQ(out.size(), 200u * 8 * 2);
    for (size_t i = 0; i < 1600; ++i) {
        ASSERT_FLOAT_EQ(out[2 * i], i < 800 ? rampSample(i) : 0.0f) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], out[2 * i]) << i;
    }
    // Played again, it finishes again.
    ASSERT_FALSE(player->play(false));
    run(400);
    EXPECT_EQ(finished, 2);
}

TEST_F(SoundPlayerTest, LoopKeepsPlayingUntilStopped) {
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        // 300 frames: the stream's 80-frame halves end mid-sound, so refills
        // rewind in the middle of a half.
        ASSERT_FALSE(sdl().open(wave("l.wav", {1, 16, kRate, test::rampPcm16(300, 1)}), whole, 10));
        device->takeCaptured();
        ASSERT_FALSE(player->play(true));
        EXPECT_EQ(player->getState(), 2);
        const uint32_t start = now;
        run(start + 500);
        EXPECT_EQ(player->getState(), 2);
        EXPECT_EQ(finished, 0);
        const std::vector<float> out = device->takeCaptured();
        // 500 ms gives 4000 frames, and each frame must equal sample i % 300 with no gap at the
        // wrap.
        ASSERT_EQ(out.size(), 500u * 8 * 2);
        for (size_t i = 0; i < out.size() / 2; ++i)
            ASSERT_FLOAT_EQ(out[2 * i], rampSample(i % 300)) << i;
        // Stopping does not call the finish handler, and later output is silent.
        player->stop();
        EXPECT_EQ(player->getState(), 0);
        run(now + 50);
        EXPECT_EQ(finished, 0);
        for (float v : device->takeCaptured()) ASSERT_EQ(v, 0.0f);
    }
}

TEST_F(SoundPlayerTest, StreamDeliversWholeSoundAcrossRefillsThenFinishes) {
    struct Case {
        size_t frames;
        uint32_t endMs;  // when the last frame has played
    };
    // Halves of 10 ms (80 frames): far longer than the buffer, exactly two
    // halves, and shorter than one half.
    for (const Case c : {Case{1000, 125}, Case{160, 20}, Case{50, 7}}) {
        SCOPED_TRACE(c.frames);
        // The same player and counter serve every case, so the counter is reset.
        finished = 0;
        ASSERT_FALSE(
            sdl().open(wave("m.wav", {1, 16, kRate, test::rampPcm16(c.frames, 1)}), false, 10));
        // 160 bytes is 80 mono 16-bit frames, which is 10 ms at 8000 Hz.
        EXPECT_EQ(sdl().getHalfSize(), 160u);
        device->takeCaptured();
        const uint32_t start = now;
        ASSERT_FALSE(player->play(false));
        run(start + 400);
        EXPECT_EQ(player->getState(), 0);
        EXPECT_EQ(finished, 1);
        // Two refills after the data at most, with 5 ms frames.
        EXPECT_GE(finishedAt - start, c.endMs);
        EXPECT_LE(finishedAt - start, c.endMs + 25);
        const std::vector<float> out = device->takeCaptured();
        for (size_t i = 0; i < out.size() / 2; ++i)
            ASSERT_FLOAT_EQ(out[2 * i], i < c.frames ? rampSample(i) : 0.0f) << i;
    }
}

// 130 intro frames are not a multiple of the 80-frame half, so the switch to the partner happens
// mid-half. For example, frame 130 is loop sample 0 and frame 220 is loop sample 0 again.
TEST_F(SoundPlayerTest, StreamedIntroThenLoopPartner) {
    const std::string intro = test::rampPcm16(130, 1, 1000);
    const std::string loop = test::rampPcm16(90, 1, 7000);
    dir.write("m_b.wav", test::makeWave({1, 16, kRate, loop}));
    ASSERT_FALSE(sdl().open(wave("m_a.wav", {1, 16, kRate, intro}), false, 10));
    device->takeCaptured();
    ASSERT_FALSE(player->play(true));
    run(100);
    const std::vector<float> out = device->takeCaptured();
    // 100 ms gives 800 stereo frames.
    ASSERT_EQ(out.size(), 800u * 2);
    for (size_t i = 0; i < 800; ++i) {
        const float want = i < 130 ? rampSample(i, 1000) : rampSample((i - 130) % 90, 7000);
        ASSERT_FLOAT_EQ(out[2 * i], want) << i;
    }
}

TEST_F(SoundPlayerTest, FormatsAndRatesReachTheMix) {
    // 8-bit stereo at half the device rate: each frame lasts two device frames.
    std::string data = {char(0x80 + 64), char(0x80 - 32), char(0x80 + 64), char(0x80 - 32)};
    ASSERT_FALSE(player->open(wave("b.wav", {2, 8, kRate / 2, data}), true));
    ASSERT_FALSE(player->play(false));
    run(5, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedAt, 1u);
    const std::vector<float> out = device->takeCaptured();
    ASSERT_GE(out.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], 0.5f) << i;
        EXPECT_FLOAT_EQ(out[2 * i + 1], -0.25f) << i;
    }
}

TEST_F(SoundPlayerTest, VolumeMapsToAttenuationAndGain) {
    struct Case {
        int volume;
        int stored;
        int attenuation;
    };
    // Attenuation is in hundredths of a decibel. The cases fit 2000·log10(volume/1000) rounded (1
    // gives -6000, 500 gives -602), with volume clamped to 0..1000 and 0 mapped to -10000.
    const Case cases[] = {{1000, 1000, 0}, {2000, 1000, 0}, {500, 500, -602}, {1, 1, -6000},
                          {0, 0, -10000},  {-5, 0, -10000}, {100, 100, -2000}};
    ASSERT_FALSE(player->open(wave("v.wav", {1, 16, kRate, test::rampPcm16(8000, 1)}), true));
    ASSERT_FALSE(player->play(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(volumeToAttenuation(c.volume), c.attenuation);
        player->setVolume(c.volume);
        EXPECT_EQ(player->getVolume(), c.stored);
        device->takeCaptured();
        // The 8000-frame sound loops from time 0, so the next millisecond starts at frame `now` ×
        // 8.
        const size_t first = size_t(now) * 8;
        run(now + 1, 1);
        const std::vector<float> out = device->takeCaptured();
        // 10^(-602/2000) ≈ 0.5.
        const float gain = float(std::pow(10.0, c.attenuation / 2000.0));
        ASSERT_EQ(out.size(), 16u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_NEAR(out[2 * i], c.attenuation == -10000 ? 0.0f : rampSample(first + i) * gain,
                        1e-6);
    }
    EXPECT_EQ(attenuationToGain(-10000), 0.0f);
    EXPECT_NEAR(attenuationToGain(-602), 0.5f, 1e-3);
}

TEST_F(SoundPlayerTest, UnusableInputFails) {
    // Every call here that should fail returns true.
    EXPECT_TRUE(player->play(false));  // nothing opened
    EXPECT_TRUE(player->open(nullptr, true));
    // A WAVE with no samples cannot be played, whole or streamed.
    auto empty = wave("e.wav", {1, 16, kRate, ""});
    EXPECT_TRUE(player->open(empty, true));
    // An empty WAVE can be opened for streaming but not as a whole sound, and it still cannot be
    // played.
    ASSERT_FALSE(player->open(empty, false));
    EXPECT_TRUE(player->play(true));
    EXPECT_TRUE(player->play(false));
    EXPECT_EQ(player->getState(), 0);
    player->update();
    // Closing twice must be harmless.
    player->close();
    player->close();
    EXPECT_EQ(finished, 0);
}

// The real SDL device on the "dummy" driver, which consumes samples in real
// time: a short sound ends and calls its handler from update().
TEST(SdlSoundDevice, DummyDriverPlaysToTheEnd) {
    // The variable is set before the device is first created, so SDL uses the dummy driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::shared_ptr<IAudioDevice> device = CSdlAudioDevice::shared();
    if (!device) GTEST_SKIP() << "no SDL audio driver";
    // A second `shared` call returns the same device.
    EXPECT_EQ(CSdlAudioDevice::shared(), device);
    test::TempDir dir;
    dir.write("s.wav", test::makeWave({2, 16, 22050, test::rampPcm16(2205, 2)}));
    auto files = std::make_shared<CFileFactory>();
    std::shared_ptr<CFile> file = files->create();
    ASSERT_FALSE(file->open((dir.path() / "s.wav").string()));
    auto sound = std::make_shared<CWave>(files);
    ASSERT_FALSE(sound->open(file));
    CSdlSoundFactory factory(device);
    std::unique_ptr<ISoundPlayer> player = factory.create();
    int finished = 0;
    player->setFinishHandler([&] { ++finished; });
    ASSERT_FALSE(player->open(sound, true));
    ASSERT_FALSE(player->play(false));
    // 2205 frames at 22050 Hz is 100 ms, well inside the limit of 1000 polls of 5 ms.
    for (int i = 0; i < 1000 && player->getState() != 0; ++i) {
        SDL_Delay(5);
        player->update();
    }
    EXPECT_EQ(player->getState(), 0);
    EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace vantrel
