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
    // The picture to draw in this frame (null until the first one is
    // decoded). The stage calls it once for every frame it draws, which
    // counts the picture as shown.
    virtual SurfacePtr DrawPicture() = 0;
    // Whether what the movie shows changed since the last DrawPicture: a
    // new picture, or the black before the first one of a new movie.
    virtual bool HasUndrawnPicture() const = 0;
    // Pictures are made at this size (0, 0: the movie's own size), or with
    // `shrinkOnly` no larger than it, by the decoder's thread, from the next
    // movie on and, for a movie that plays, from its next decoded picture.
    // The software back end asks for its back buffer's size, so that the
    // frame only copies the picture; the OpenGL one for at most the back
    // buffer's size (less to upload) and lets the GPU stretch the rest.
    virtual void SetPictureSize(int width, int height, bool shrinkOnly) = 0;
};

}  // namespace vantrel
