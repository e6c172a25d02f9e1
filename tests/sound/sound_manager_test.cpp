// The sound manager on the silent device (a clock the test drives): keys,
// entry and master volumes as heard in the mixed output, finished entries,
// failures; and the WAVE file the silent device can write.
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "file/file_factory.h"
#include "sound/sdl/sdl_sound.h"
#include "sound/sound_loaders.h"
#include "sound/volume.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

constexpr int kRate = 8000;

class SoundManagerTest : public ::testing::Test {
  protected:
    SoundManagerTest() {
        device = std::make_shared<CSilentAudioDevice>(kRate, [this] { return now; });
        device->setCapture(true);
        auto files = std::make_shared<CFileFactory>();
        auto loaders = std::make_shared<CSoundLoaders>(files);
        loaders->registerLoader(std::make_unique<CVorbisLoader>(files));
        loaders->registerLoader(std::make_unique<CWaveLoader>(files));
        manager =
            std::make_unique<CSoundManager>(loaders, std::make_shared<CSdlSoundFactory>(device));
        // 100 ms of a constant level of 0.5.
        std::vector<int16_t> level(800, 16384);
        dir.write("c.wav", test::makeWave({1, 16, kRate, test::pcm16(level)}));
        dir.write("broken.wav", "RIFF....WAVEjunk");
    }
    std::string file(const char* name) const { return (dir.path() / name).string(); }
    // Advances the clock by `ms` and returns the last mixed sample.
    float advance(uint32_t ms) {
        now += ms;
        manager->update();
        const std::vector<float> mixed = device->takeCaptured();
        return mixed.empty() ? 0.0f : mixed.back();
    }
    static float heard(int volume) { return 0.5f * attenuationToGain(volumeToAttenuation(volume)); }

    test::TempDir dir;
    uint32_t now = 1000;
    std::shared_ptr<CSilentAudioDevice> device;
    std::unique_ptr<CSoundManager> manager;
};

TEST_F(SoundManagerTest, VolumesAreTheEntryVolumeScaledByTheMasterVolume) {
    const int a = manager->play(file("c.wav"), true, true, 800);
    ASSERT_EQ(a, 1);
    EXPECT_TRUE(manager->isPlaying(a));
    EXPECT_EQ(manager->getVolume(a), 800);
    EXPECT_NEAR(advance(10), heard(800), 1e-4);
    manager->setMasterVolume(500);
    EXPECT_EQ(manager->getVolume(a), 800);
    EXPECT_NEAR(advance(10), heard(400), 1e-4);
    manager->setVolume(a, 1000);
    EXPECT_NEAR(advance(10), heard(500), 1e-4);
    // A sound started under the master volume is scaled as well.
    const int b = manager->play(file("c.wav"), false, true, 1000);
    EXPECT_EQ(b, 2);
    EXPECT_NEAR(advance(10), 2 * heard(500), 1e-4);
    manager->remove(a);
    EXPECT_FALSE(manager->isPlaying(a));
    EXPECT_EQ(manager->getVolume(a), -1);
    EXPECT_NEAR(advance(10), heard(500), 1e-4);
}

TEST_F(SoundManagerTest, FinishedEntriesGoAtTheNextPlayAndKeysAreNeverReused) {
    int finished = 0;
    const int a = manager->play(file("c.wav"), true, false, 1000);
    manager->setFinishHandler(a, [&] { ++finished; });
    advance(50);
    EXPECT_TRUE(manager->isPlaying(a));
    advance(60);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(manager->isPlaying(a));
    EXPECT_EQ(manager->getVolume(a), 1000);  // still listed until the next play
    // Failures return 0 and use no key; the stopped entry is gone.
    EXPECT_EQ(manager->play(file("missing"), true, false, 1000), 0);
    EXPECT_EQ(manager->play(file("broken.wav"), true, false, 1000), 0);
    EXPECT_EQ(manager->size(), 0u);
    const int b = manager->play(file("c"), true, false, 1000);  // found as c.wav
    EXPECT_EQ(b, a + 1);
    // A cleared handler is not called; unknown keys are ignored.
    manager->setFinishHandler(b, [&] { ++finished; });
    manager->clearFinishHandler(b);
    manager->setVolume(99, 5);
    manager->remove(99);
    manager->setFinishHandler(99, [&] { ++finished; });
    EXPECT_FALSE(manager->isPlaying(99));
    advance(200);
    EXPECT_EQ(finished, 1);
}

TEST_F(SoundManagerTest, SilentDeviceWritesWhatItMixesAsAWaveFile) {
    const std::string path = file("out.wav");
    ASSERT_FALSE(device->setWaveOut(path));
    manager->play(file("c.wav"), true, true, 1000);
    advance(250);
    manager.reset();
    device.reset();  // closes the file
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 250u * 8 * 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u32(24), uint32_t(kRate));
    EXPECT_EQ(u32(40), 250u * 8 * 4);
    // Left and right of the last frame: 0.5 as 16-bit.
    EXPECT_EQ(int16_t(u32(bytes.size() - 4) & 0xffff), 16384);
    EXPECT_EQ(int16_t(u32(bytes.size() - 4) >> 16), 16384);
    EXPECT_TRUE(CSilentAudioDevice(kRate, nullptr).setWaveOut(file("no/such/dir/x.wav")));
}

}  // namespace
}  // namespace vantrel
