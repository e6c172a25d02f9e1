#pragma once

#include <memory>
#include <string>
#include <vector>

#include "video/movie_decoder.h"
#include "video/movie_player.h"

namespace vantrel {

struct CAudioVoice;

// Full-window movies: the file is decoded off the main thread
// (CMovieDecoder); each update shows the picture due by the engine's clock
// in a surface of the active back end and hands the decoded sound to a voice
// of the engine's audio mixer. Completion, a decode failure and a file that
// does not open all end the movie at the next update.
class CFfmpegVideo : public IVideoPlayer {
  public:
    explicit CFfmpegVideo(CMoviePlayerSetup setup);
    ~CFfmpegVideo() override;

    bool Play(const std::string& file) override;
    void Stop() override;
    bool IsPlaying() const override { return m_playing; }
    void Update() override;
    SurfacePtr DrawPicture() override;
    bool HasUndrawnPicture() const override { return !m_pictureDrawn; }
    void SetPictureSize(int width, int height, bool shrinkOnly) override;

    // Of the movies played so far (the one playing included): pictures
    // drawn, and pictures the movie's clock passed without them being drawn
    // (skipped because a later one was already due, or taken in a frame that
    // was not drawn and replaced before the next).
    uint64_t GetShownPictures() const { return m_shownTotal + m_shownPictures; }
    uint64_t GetDroppedPictures() const;
    // Pictures the decoder has ready ahead of the one shown (0 when idle).
    size_t GetQueuedPictures() const { return m_decoder ? m_decoder->GetQueuedPictures() : 0; }

  private:
    void FeedSound(int64_t time);
    bool SoundPlaying();
    void RemoveVoice();

    CMoviePlayerSetup m_setup;
    std::unique_ptr<CMovieDecoder> m_decoder;
    std::string m_file;
    SurfacePtr m_surface;
    bool m_hasPicture = false;  // m_surface holds a picture of this movie
    // What the movie shows now (black before its first picture) was drawn.
    bool m_pictureDrawn = false;
    bool m_playing = false;
    bool m_started = false;
    uint32_t m_start = 0;
    std::shared_ptr<CAudioVoice> m_voice;
    std::vector<int16_t> m_sound;
    // Of the current movie: pictures drawn, and pictures taken but replaced
    // before they were drawn.
    uint64_t m_shownPictures = 0;
    uint64_t m_unseenPictures = 0;
    // Of the movies before it.
    uint64_t m_shownTotal = 0;
    uint64_t m_droppedTotal = 0;
    int m_pictureWidth = 0;  // 0: the movie's size
    int m_pictureHeight = 0;
    bool m_shrinkOnly = false;
};

}  // namespace vantrel
