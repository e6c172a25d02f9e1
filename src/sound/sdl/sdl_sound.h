#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sound/sdl/audio_device.h"
#include "sound/sound_player.h"

namespace vantrel {

// A player on the shared audio device. A whole sound sits in one buffer; a
// streamed sound goes through a buffer of two halves: while the device plays
// one half, update() refills the other from the decoder.
class CSdlSound : public ISoundPlayer {
  public:
    static constexpr int kBufferMilliseconds = 5000;

    explicit CSdlSound(std::shared_ptr<IAudioDevice> device);
    ~CSdlSound() override;

    bool open(std::shared_ptr<ISound> sound, bool whole) override;
    // As open(sound, whole), with halves of `bufferMilliseconds` each when
    // streaming.
    bool open(std::shared_ptr<ISound> sound, bool whole, int bufferMilliseconds);
    void close() override;
    void update() override;
    bool play(bool loop) override;
    void stop() override;
    int getState() const override { return m_state; }
    int getVolume() const override { return m_volume; }
    const FinishHandler& getFinishHandler() const override { return m_finishHandler; }
    void setVolume(int volume) override;
    void setFinishHandler(FinishHandler handler) override { m_finishHandler = std::move(handler); }
    void clearFinishHandler() override { m_finishHandler = nullptr; }

    // Bytes in one half of the streamed buffer.
    size_t getHalfSize() const { return m_halfSize; }

  private:
    // Reads `size` bytes of PCM into the scratch buffer. At the end of the
    // data a looping read starts over; otherwise the rest is zeroed, `ended`
    // set and `dataBytes` tells how much was data. True when the decoder
    // fails or gives nothing right after a rewind (`rewound`: the sound has
    // just been rewound).
    bool readPcm(size_t size, bool loop, bool rewound, size_t& dataBytes, bool& ended);
    void writeHalf(int half);
    void finish();

    std::shared_ptr<IAudioDevice> m_device;
    std::shared_ptr<CAudioVoice> m_voice;
    std::shared_ptr<ISound> m_sound;
    bool m_whole = false;
    size_t m_halfSize = 0;
    int m_state = 0;
    int m_volume = 1000;
    FinishHandler m_finishHandler;
    int m_nextHalf = 0;
    // Refills left before a streamed sound that has run out of data stops.
    int m_endCountdown = 0;
    std::vector<uint8_t> m_scratch;
};

// Makes CSdlSound players on one device.
class CSdlSoundFactory : public ISoundPlayerFactory {
  public:
    explicit CSdlSoundFactory(std::shared_ptr<IAudioDevice> device);
    ~CSdlSoundFactory() override;
    std::unique_ptr<ISoundPlayer> create() override;

    const std::shared_ptr<IAudioDevice>& device() const { return m_device; }

  private:
    std::shared_ptr<IAudioDevice> m_device;
};

}  // namespace vantrel
