#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {

class CSurface;
class ISurface;

// One picture of a movie, converted on the decoder's thread to B, G, R, X
// (PIXEL_24) at the decoder's picture size, with its presentation time in
// milliseconds from the movie's start.
struct CMoviePicture {
    CMoviePicture();
    CMoviePicture(CMoviePicture&& other) noexcept;
    CMoviePicture& operator=(CMoviePicture&& other) noexcept;
    ~CMoviePicture();

    int64_t time = 0;
    std::unique_ptr<CSurface> pixels;
};

// Decodes a movie file with FFmpeg on a thread of its own: pictures,
// converted and scaled to the size they are shown at, into a small bounded
// queue, and sound (as 16-bit stereo at the rate asked for) into a list the
// main thread takes from. The thread waits while the picture queue is full,
// so memory stays at a few pictures however long the movie is. The taker
// only swaps a finished picture into the surface it shows (Show), so the
// frame loop never converts or scales a picture.
class CMovieDecoder {
  public:
    enum class State { kOpening, kRunning, kFinished, kFailed };
    // Pictures decoded ahead of the one shown.
    static constexpr size_t kQueuedPictures = 6;

    // Starts the thread on `path`; sound is converted to `sampleRate`, and
    // pictures are made as SetPictureSize says.
    CMovieDecoder(std::string path, int sampleRate, int width = 0, int height = 0,
                  bool shrinkOnly = false);
    // Stops the thread and frees everything.
    ~CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;

    // Finished: every picture and sound sample was taken and the file ended.
    // Failed: the file did not open or decode (the reason is logged).
    State GetState() const;
    // Why the decoder failed ("" while it has not).
    std::string GetError() const;
    // Failed, or finished with `time` (ms) past the end of the last picture
    // and of the sound.
    bool IsOver(int64_t time) const;
    // The newest picture due at `time` (ms), dropping older ones; false when
    // none is due. With `wait`, blocks until the decoder has gone past
    // `time` (or ended), so that the answer depends on the time alone.
    bool TakePicture(int64_t time, bool wait, CMoviePicture& out);
    // Appends the sound decoded so far (interleaved stereo samples).
    // With `wait`, first blocks until the sound reaches a little past `time`
    // (or the decoder cannot go on).
    void TakeSound(std::vector<int16_t>& out, int64_t time, bool wait);
    // Pictures decoded from now on are made width x height (0 x 0: the
    // movie's size), or with `shrinkOnly` no wider than width and no taller
    // than height; those already queued keep the size they were made at.
    void SetPictureSize(int width, int height, bool shrinkOnly = false);
    // Puts `picture` into `surface` (PIXEL_24, the picture's size): a memory
    // surface takes its pixels without a copy, any other surface gets them
    // copied. The buffer the surface gave up is kept for a later picture.
    // Called from the taking thread only. True when the picture has none.
    bool Show(CMoviePicture& picture, ISurface& surface);
    // Whether the movie has pictures / sound (known once running).
    bool HasPictures() const { return m_hasPictures; }
    bool HasSound() const { return m_hasSound; }
    // The movie can start: the picture queue is full (or the file ended
    // before it filled, or the movie has no pictures), or the decoder failed.
    bool IsPrerolled() const;
    // Pictures decoded and waiting to be taken.
    size_t GetQueuedPictures() const;
    // Pictures that were decoded but never shown because a later one was due.
    uint64_t GetDroppedPictures() const { return m_dropped; }

  private:
    struct CContext;
    void Run();
    // Whether a waiting reader may decide for `time` now (lock held).
    bool DecidedAt(int64_t time) const;

    std::string m_path;
    int m_sampleRate;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CMoviePicture> m_pictures;
    // Picture buffers given back by Show, reused by the decoder's thread.
    std::vector<std::unique_ptr<CSurface>> m_spare;
    // The size pictures are made at: width << 32 | height (0: the movie's).
    std::atomic<uint64_t> m_pictureSize{0};
    std::vector<int16_t> m_sound;
    int64_t m_lastPictureTime = -1;  // of the last picture queued
    int64_t m_soundEnd = 0;          // ms of sound decoded
    int64_t m_endTime = 0;           // ms at which the last picture or sound ends
    bool m_ended = false;            // the file was read to its end
    State m_state = State::kOpening;
    std::string m_error;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hasPictures{false};
    std::atomic<bool> m_hasSound{false};
    uint64_t m_dropped = 0;
    std::thread m_thread;
};

}  // namespace vantrel
