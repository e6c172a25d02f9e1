#pragma once

namespace vantrel {

// The full-window movie player as the stage sees it: while it plays the stage
// draws nothing, and every stage advance lets it notice the movie's end.
class IVideoPlayer {
  public:
    virtual ~IVideoPlayer() = default;
    virtual bool IsPlaying() const = 0;
    // Checks whether the movie has ended.
    virtual void Update() = 0;
};

}  // namespace vantrel
