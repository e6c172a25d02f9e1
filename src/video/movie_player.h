#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/stage/video_player.h"
#include "graphics/surface.h"

namespace vantrel {

class IAudioDevice;

// What a full-window movie player is made with.
struct CMoviePlayerSetup {
    // Makes the surface the pictures are shown in (the active back end's).
    std::shared_ptr<ISurfaceFactory> surfaces;
    // The engine's audio output; the movie's sound is mixed there (none: silent).
    std::shared_ptr<IAudioDevice> audio;
    // The engine's clock in milliseconds.
    std::function<uint32_t()> clock;
    // The volume of the movie's sound, 0-1000, read at every update (none:
    // full volume).
    std::function<int()> volume;
    // Each update waits for the picture and sound due at the clock's time,
    // so that a run on a virtual clock shows the same pictures every time.
    // Otherwise the frame loop never waits: a picture not decoded in time is
    // shown late.
    bool lockstep = false;
};

// The full-window movie player on FFmpeg.
std::shared_ptr<IVideoPlayer> CreateMoviePlayer(CMoviePlayerSetup setup);

}  // namespace vantrel
