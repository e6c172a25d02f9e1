// The full-window movie decoder: the input is a movie file, decoded on the
// decoder's thread and taken picture by picture (with the sound) on a clock
// that steps 40 ms at a time, as a headless run takes it, for at most a
// minute of movie time.
#include <cstdint>
#include <vector>

#include "graphics/memory_surface.h"
#include "support/fuzz_support.h"
#include "video/movie_decoder.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("movie.bin", fuzz::asText(data, size));
    CMovieDecoder decoder(path, 44100);
    CSurface surface;
    std::vector<int16_t> sound;
    for (int64_t time = 0; time <= 60000 && !decoder.IsOver(time); time += 40) {
        CMoviePicture picture;
        if (decoder.TakePicture(time, true, picture)) decoder.Show(picture, surface);
        decoder.TakeSound(sound, time, true);
        sound.clear();
    }
    return 0;
}
