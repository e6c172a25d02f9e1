#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/image/jpg_codec.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/surface.h"

namespace vantrel {

class CFile;

// An `.mja` movie played into the image of a layer: a sequence of JPEG
// frames, each optionally followed by a greyscale JPEG that becomes its
// alpha channel, behind an 8-byte header ("MJA", a flags byte, frames per
// second). Frames are found by walking their lengths once at Open; each
// update seeks to the frame due by the engine's clock and decodes it into
// the surface. Only one decoded frame is kept.
class CMja : public ILayerUpdater {
  public:
    // Header flag: every frame carries an alpha picture.
    static constexpr uint8_t kFlagAlpha = 1;

    struct CFrame {
        long offset = 0;      // of the colour JPEG, from the start of the file
        uint32_t length = 0;  // colour JPEG bytes
        uint32_t alphaLength = 0;
    };

    CMja();
    ~CMja() override;

    // Indexes the movie in `file` (read from its start) and shows frame 0 in
    // `surface`. True on failure: not an `.mja` file, a frame rate of 0, no
    // frame, a length that runs past the end of the file, or a first frame
    // that does not decode (each logged).
    virtual bool Open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop);
    // The frame due now: the first update starts the clock, and the last
    // frame stops the movie (or, looping, starts the clock again).
    void Update() override;
    // Until the last frame is reached without loop.
    bool IsPlaying() const override { return m_period != 0.0; }

    const std::vector<CFrame>& GetFrames() const { return m_frames; }
    double GetPeriod() const { return m_period; }
    bool HasAlpha() const { return (m_flags & kFlagAlpha) != 0; }

  private:
    bool Index();
    // Reads and decodes frame `index` into the surface; true on failure.
    bool ShowFrame(size_t index);

    CJpg m_jpg;
    SurfacePtr m_surface;
    std::shared_ptr<CFile> m_file;
    uint8_t m_flags = 0;
    std::vector<CFrame> m_frames;
    bool m_loop = false;
    bool m_started = false;
    int64_t m_start = 0;
    double m_period = 0.0;
    std::vector<uint8_t> m_colour;
    std::vector<uint8_t> m_alpha;
};

}  // namespace vantrel
