#pragma once

#include <functional>
#include <memory>

#include "sound/sound.h"

namespace vantrel {

// Plays one decoder's PCM, either as a whole buffer or streamed through a
// double buffer that update() refills from the frame loop. All calls come from
// the main thread; the finish handler is called from update().
class ISoundPlayer {
  public:
    using FinishHandler = std::function<void()>;

    virtual ~ISoundPlayer() = default;
    // Prepares playback of `sound` (shared with the caller). True on failure.
    virtual bool open(std::shared_ptr<ISound> sound, bool whole) = 0;
    // Stops and forgets the sound.
    virtual void close() = 0;
    // Refills the streamed buffer and detects the end; called every frame.
    virtual void update() = 0;
    // Starts from the first sample. True on failure.
    virtual bool play(bool loop) = 0;
    virtual void stop() = 0;
    // 0 stopped, 1 playing once, 2 playing looped.
    virtual int getState() const = 0;
    // 0-1000.
    virtual int getVolume() const = 0;
    virtual const FinishHandler& getFinishHandler() const = 0;
    // 0-1000; values outside are clamped.
    virtual void setVolume(int volume) = 0;
    virtual void setFinishHandler(FinishHandler handler) = 0;
    virtual void clearFinishHandler() = 0;
};

class ISoundPlayerFactory {
  public:
    virtual ~ISoundPlayerFactory() = default;
    virtual std::unique_ptr<ISoundPlayer> create() = 0;
};

}  // namespace vantrel
