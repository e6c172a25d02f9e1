#pragma once

#include <string>

#include "graphics/surface.h"

namespace vantrel {

// The full-window movie player as the stage sees it: while it plays the stage
// draws the movie's picture over the whole window instead of the layer tree,
// and every stage advance lets it notice the movie's end.
class IVideoPlayer {
  public:
    virtual ~IVideoPlayer() = default;
    // Starts the movie file `file` (a plain file, relative to the game
    // folder), stopping one that plays. Always false: a movie that cannot be
    // opened or played ends at the next Update.
    virtual bool Play(const std::string& file) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Takes the picture due now and checks whether the movie has ended
    // (completed, failed or never opened): then it stops.
    virtual void Update() = 0;
    // The picture to show (null until the first one is decoded).
    virtual SurfacePtr GetPicture() const = 0;
    // Pictures are made at this size from the next one on (0, 0: the
    // movie's own size). The software back end asks for its back buffer's
    // size: scaling while converting costs less than a second pass.
    virtual void SetPictureSize(int width, int height) = 0;
};

}  // namespace vantrel
