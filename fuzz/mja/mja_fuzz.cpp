// The `.mja` movie reader: the input is a movie file, opened, indexed and
// played through to its last frame on a clock that jumps a frame period at
// a time.
#include <cstdint>
#include <memory>

#include "file/file.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween_registry.h"
#include "graphics/video/mja.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    const std::string path = fuzz::writeFile("movie.mja", fuzz::asText(data, size));
    auto file = std::make_shared<CFile>();
    if (!file->open(path)) {
        CMja movie;
        if (!movie.Open(std::make_shared<CSurface>(), file, false)) {
            // A handful of updates across the movie, ending past its end.
            const double period = movie.GetPeriod();
            const size_t frames = movie.GetFrames().size();
            for (int step = 0; step <= 8 && movie.IsPlaying(); ++step) {
                UpdateTweens(TweenTime(double(step) * period * double(frames) / 4.0));
                movie.Update();
            }
        }
    }
    fuzz::dropLog();
    return 0;
}
