// WAVE and Ogg Vorbis decoders, the loader registry and intro/loop pairs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debug/log.h"
#include "file/file.h"
#include "file/file_factory.h"
#include "sound/sound_loaders.h"
#include "sound/vorbis.h"
#include "sound/wave.h"
#include "sound_fixtures.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

using test::chunk;
using test::makeWave;
using test::WaveSpec;

// Reads a decoder to its end in odd-sized pieces.
std::string readAll(ISound& sound, size_t piece = 777) {
    // The default of 777 is odd, so pieces fall out of step with sample frames and with any
    // internal buffer size.
    std::string out;
    std::string buffer(piece, '\0');
    for (;;) {
        const long n = sound.read(buffer.data(), piece);
        // A negative count is an error, so the test fails instead of looping; zero marks the end.
        EXPECT_GE(n, 0);
        if (n <= 0) break;
        out.append(buffer.data(), size_t(n));
    }
    return out;
}

class SoundDecoderTest : public ::testing::Test {
  protected:
    // Capture is switched on and then drained, so each test's checks of logged errors see only its
    // own output.
    void SetUp() override {
        CLogSink::instance().setDebugMode(1);
        CLogSink::instance().setDebugLevel(1);
        CLogSink::instance().setCapture(true);
        CLogSink::instance().takeCaptured();
    }
    void TearDown() override {
        CLogSink::instance().setCapture(false);
        CLogSink::instance().setDebugMode(0);
    }
    // Returns null when `open` reports failure (a nonzero result), so callers can hand the result
    // straight to a decoder's `open`.
    std::shared_ptr<CFile> openFile(const std::string& name) {
        std::shared_ptr<CFile> file = factory->create();
        if (file->open((dir.path() / name).string())) return nullptr;
        return file;
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    test::TempDir dir;
    // Passed to each decoder as well as used by `openFile`.
    std::shared_ptr<CFileFactory> factory = std::make_shared<CFileFactory>();
};

// Each case builds a WAVE with `makeWave` and checks either the decoded format and raw bytes or a
// failed open. For example, `data16` is 5 stereo frames, which is 20 bytes.
TEST_F(SoundDecoderTest, WaveHeaderVariants) {
    const std::string data8 = "\x01\x80\xff\x10";
    const std::string data16 = test::rampPcm16(5, 2);
    const std::string data24 = std::string("\x01\x02\x03\x04\x05\x06", 6);
    const std::string odd = chunk("LIST", "abc");  // odd size, padded
    struct Case {
        const char* name;
        WaveSpec spec;
        bool fails;
        bool logs;  // a failure that deserves an error line
    };
    // The failing cases use format tag 3, three channels, a 12-bit width, and a data chunk that
    // declares 100 bytes more than it holds. Each failure must also log an error line.
    const Case cases[] = {
        {"8-bit mono", {1, 8, 11025, data8}, false, false},
        {"16-bit stereo", {2, 16, 44100, data16}, false, false},
        {"24-bit mono", {1, 24, 8000, data24}, false, false},
        {"chunks around fmt",
         {2, 16, 22050, data16, odd + chunk("JUNK", "xy"), chunk("fact", "1234")},
         false,
         false},
        {"float format", {1, 16, 8000, data16, "", "", 3}, true, true},
        {"three channels", {3, 16, 8000, data16}, true, true},
        {"12-bit samples", {1, 12, 8000, data16}, true, true},
        {"truncated data", {1, 16, 8000, data16, "", "", 1, long(data16.size() + 100)}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = makeWave(c.spec);
        // A fresh directory for each case, removed when the iteration ends.
        test::TempDir local;
        local.write("s.wav", bytes);
        auto file = factory->create();
        ASSERT_FALSE(file->open((local.path() / "s.wav").string()));
        CWave wave(factory);
        // `open` returns true on failure, so it is compared directly with `fails`.
        EXPECT_EQ(wave.open(std::move(file)), c.fails);
        // `takeCaptured` also clears the log, so the next case starts empty and successful opens
        // must log nothing.
        EXPECT_EQ(!CLogSink::instance().takeCaptured().empty(), c.logs);
        if (c.fails) {
            // After a failed open, `read` returns -1 instead of data.
            EXPECT_EQ(wave.read(bytes.data(), 4), -1);
            continue;
        }
        EXPECT_EQ(wave.getChannels(), c.spec.channels);
        EXPECT_EQ(wave.getBitsPerSample(), c.spec.bits);
        EXPECT_EQ(wave.getSampleRate(), c.spec.rate);
        EXPECT_EQ(wave.getByteSize(), c.spec.data.size());
        // Reading 3 bytes at a time splits 16-bit samples across reads, so the bytes must come
        // back unchanged whatever the piece size.
        EXPECT_EQ(readAll(wave, 3), c.spec.data);
        // `rewind` restarts at the first data byte, so a second pass yields the same bytes.
        wave.rewind();
        EXPECT_EQ(readAll(wave), c.spec.data);
    }
}

// Each case is fed to both decoders, so each must also reject the other's format. In `good`, "fmt
// " starts at byte 12 and its 16-byte body ends at 36. Cutting at 30 therefore ends inside the
// body, and cutting at 36 leaves no data chunk.
TEST_F(SoundDecoderTest, BrokenFilesFailWithoutCrashing) {
    const std::string good = makeWave({1, 16, 8000, test::rampPcm16(64, 1)});
    const std::string ogg = test::encodeOgg(8000, 1, 4000);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"RIFF but not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"header cut in fmt", good.substr(0, 30)},
        {"no data chunk", good.substr(0, 36)},
        {"Ogg cut after headers", ogg.substr(0, 60)},
        {"garbage", std::string(300, '\x5a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name is overwritten for each case.
        dir.write("b.bin", c.bytes);
        CWave wave(factory);
        EXPECT_TRUE(wave.open(openFile("b.bin")));
        CVorbis vorbis(factory);
        EXPECT_TRUE(vorbis.open(openFile("b.bin")));
    }
}

// Byte size is frames × channels × 2. For mono that is 12345 × 1 × 2 = 24690.
TEST_F(SoundDecoderTest, VorbisDecodesWholeLengthAsSixteenBit) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const long frames = 12345;
        dir.write("t.ogg", test::encodeOgg(22050, channels, frames));
        CVorbis vorbis(factory);
        ASSERT_FALSE(vorbis.open(openFile("t.ogg")));
        EXPECT_EQ(vorbis.getSampleRate(), 22050);
        EXPECT_EQ(vorbis.getChannels(), channels);
        EXPECT_EQ(vorbis.getBitsPerSample(), 16);
        EXPECT_EQ(vorbis.getByteSize(), size_t(frames) * size_t(channels) * 2);
        const std::string first = readAll(vorbis, 1001);
        EXPECT_EQ(first.size(), vorbis.getByteSize());
        // A sine, not silence.
        int peak = 0;
        // Rebuilds each little-endian 16-bit sample from a byte pair. The fixture's amplitude of
        // 0.5 gives peaks near 16384, so 8000 leaves room for lossy coding.
        for (size_t i = 0; i + 1 < first.size(); i += 2)
            peak = std::max(peak,
                            std::abs(int(int16_t(uint8_t(first[i]) | uint8_t(first[i + 1]) << 8))));
        EXPECT_GT(peak, 8000);
        // A different piece size after `rewind` must still give identical bytes.
        vorbis.rewind();
        EXPECT_EQ(readAll(vorbis, 4096), first);
    }
}

// Both files hold 16-bit audio, so the decoder is told apart by byte size: 100 WAVE frames give
// 200 bytes and 2000 Ogg frames give 4000. "disguised.ogg" holds WAVE bytes, so its content
// decides the decoder.
TEST_F(SoundDecoderTest, LoaderPickByExtensionThenContent) {
    const std::string wave = makeWave({1, 16, 8000, test::rampPcm16(100, 1)});
    const std::string ogg = test::encodeOgg(8000, 1, 2000);
    dir.write("a.WAV", wave);
    dir.write("disguised.ogg", wave);
    dir.write("plain.ogg", ogg);
    dir.write("bare.wav", wave);
    dir.write("both.ogg", ogg);
    dir.write("both.wav", wave);
    dir.write("junk.wav", "not a sound at all");
    CSoundLoaders loaders(factory);
    // A null loader is refused; `registerLoader` returns true on failure.
    EXPECT_TRUE(loaders.registerLoader(nullptr));
    EXPECT_FALSE(loaders.registerLoader(std::make_unique<CVorbisLoader>(factory)));
    EXPECT_FALSE(loaders.registerLoader(std::make_unique<CWaveLoader>(factory)));
    struct Case {
        const char* name;
        bool fails;
        int bits;  // 16 for both; told apart by the byte size
        size_t bytes;
    };
    const Case cases[] = {
        {"a.WAV", false, 16, 200},      {"disguised.ogg", false, 16, 200},
        {"plain.ogg", false, 16, 4000}, {"bare", false, 16, 200},
        {"both", false, 16, 4000},  // "ogg" is tried before "wav"
        {"junk.wav", true, 0, 0},       {"missing", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ISound> sound;
        // "bare" and "both" name no extension, so the loader finds the file by appending one.
        EXPECT_EQ(loaders.loadByName(sound, path(c.name)), c.fails);
        // `sound` stays null exactly when loading fails.
        ASSERT_EQ(sound == nullptr, c.fails);
        if (!sound) continue;
        EXPECT_EQ(sound->getBitsPerSample(), c.bits);
        EXPECT_EQ(sound->getByteSize(), c.bytes);
    }
    std::unique_ptr<ISound> sound;
    // Loading from an already opened file also ends with the WAVE decoder's 200 bytes.
    EXPECT_FALSE(loaders.load(sound, openFile("disguised.ogg")));
    EXPECT_EQ(sound->getByteSize(), 200u);
}

// The intro is 10 frames (20 bytes) and the loop is 7 frames (14 bytes); the two start values keep
// their samples distinct. An `_a` file is paired with its `_b` file.
TEST_F(SoundDecoderTest, IntroPlaysOnceThenLoopPartnerRepeats) {
    const std::string intro = test::rampPcm16(10, 1, 100);
    const std::string loop = test::rampPcm16(7, 1, 5000);
    dir.write("bgm_a.wav", makeWave({1, 16, 8000, intro}));
    dir.write("bgm_b.wav", makeWave({1, 16, 8000, loop}));
    dir.write("solo_a.wav", makeWave({1, 16, 8000, intro}));
    dir.write("odd_a.wav", makeWave({1, 16, 8000, intro}));
    dir.write("odd_b.wav", makeWave({2, 16, 8000, loop + loop}));

    CWave pair(factory);
    ASSERT_FALSE(pair.open(openFile("bgm_a.wav")));
    std::string buffer(100, '\0');
    // One read crosses from the intro into the loop file.
    ASSERT_EQ(pair.read(buffer.data(), 24), 24);
    EXPECT_EQ(buffer.substr(0, 20), intro);
    EXPECT_EQ(buffer.substr(20, 4), loop.substr(0, 4));
    // After the crossing read, the loop plays once to its end and then `read` returns 0.
    EXPECT_EQ(readAll(pair), loop.substr(4));
    // `rewind` after the switch restarts the loop file, not the intro.
    pair.rewind();
    EXPECT_EQ(readAll(pair), loop);

    // Without a partner (or with one in another format) the file reports its
    // bytes and starts over by itself.
    for (const char* name : {"solo_a.wav", "odd_a.wav"}) {
        SCOPED_TRACE(name);
        CWave solo(factory);
        ASSERT_FALSE(solo.open(openFile(name)));
        // A second read of 100 bytes, with no rewind, yields the intro's 20 bytes again.
        // "odd_b.wav" is stereo, so it does not become a partner.
        ASSERT_EQ(solo.read(buffer.data(), 100), 20);
        EXPECT_EQ(buffer.substr(0, 20), intro);
        ASSERT_EQ(solo.read(buffer.data(), 100), 20);
        EXPECT_EQ(buffer.substr(0, 20), intro);
    }

    // Ogg pairs work the same way.
    dir.write("v_a.ogg", test::encodeOgg(8000, 1, 1000));
    dir.write("v_b.ogg", test::encodeOgg(8000, 1, 3000));
    CVorbis vorbis(factory);
    ASSERT_FALSE(vorbis.open(openFile("v_a.ogg")));
    // 1000 + 3000 mono frames give 2000 + 6000 bytes. After `rewind`, only the loop's 6000 bytes
    // play.
    EXPECT_EQ(readAll(vorbis).size(), 8000u);
    vorbis.rewind();
    EXPECT_EQ(readAll(vorbis).size(), 6000u);
}

TEST(SoundLoopPartnerName, Names) {
    // Only a final path component ending in `_a` before its extension is changed. A dot inside a
    // directory name is not an extension, and a name that is just `_a` still qualifies.
    EXPECT_EQ(CPcmSound::loopPartnerName("bgm/x_a.ogg"), "bgm/x_b.ogg");
    EXPECT_EQ(CPcmSound::loopPartnerName("a_a\\x_a"), "a_a\\x_b");
    EXPECT_EQ(CPcmSound::loopPartnerName("x_b.ogg"), "");
    EXPECT_EQ(CPcmSound::loopPartnerName("x_a.d/y.ogg"), "");
    EXPECT_EQ(CPcmSound::loopPartnerName("_a.ogg"), "_b.ogg");
}

}  // namespace
}  // namespace vantrel
