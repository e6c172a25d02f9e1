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
    SurfacePtr GetPicture() const override { return m_shown ? m_surface : nullptr; }
    void SetPictureSize(int width, int height) override {
        m_pictureWidth = width;
        m_pictureHeight = height;
    }

    // Pictures decoded but skipped because a later one was already due.
    uint64_t GetDroppedPictures() const { return m_dropped; }

  private:
    void FeedSound(int64_t time);
    bool SoundPlaying();
    void RemoveVoice();

    CMoviePlayerSetup m_setup;
    std::unique_ptr<CMovieDecoder> m_decoder;
    std::string m_file;
    SurfacePtr m_surface;
    bool m_shown = false;
    bool m_playing = false;
    bool m_started = false;
    uint32_t m_start = 0;
    std::shared_ptr<CAudioVoice> m_voice;
    std::vector<int16_t> m_sound;
    uint64_t m_dropped = 0;
    uint64_t m_pictures = 0;  // shown of the current movie
    int m_pictureWidth = 0;   // 0: the movie's size
    int m_pictureHeight = 0;
};

}  // namespace vantrel
