// vantrel-mja: makes ".mja" movies for movie layers from a folder of numbered
// PNG or JPEG pictures, or from any movie file FFmpeg reads.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file/file.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "mja_writer.h"
#include "video/movie_decoder.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

// Status 1 for a failed conversion and 2 for bad arguments, which always follows the usage text.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage:\n"
    "  vantrel-mja SOURCE OUTPUT.mja [-fps N] [-quality Q]\n"
    "      SOURCE is a folder of pictures (PNG or JPEG, taken in name order:\n"
    "      number them 0001.png, 0002.png, ...) or a movie file. The movie gets\n"
    "      an alpha channel when a picture of the folder has one (PNG with\n"
    "      transparency); a movie file's pictures are opaque and its sound is\n"
    "      not kept.\n"
    "\n"
    "options:\n"
    "  -fps N       frames per second, 1-1000 (default 30); a movie file is\n"
    "               sampled at this rate\n"
    "  -quality Q   JPEG quality 1-100 (default 85)\n";

// Prints the optional problem, then the usage text, and returns the usage status so callers can
// return it directly.
int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "vantrel-mja: %s\n\n", problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Accepts only a whole decimal number within [low, high]. Empty text, trailing characters as in
// "30x" and values outside the range return false and leave `out` unchanged.
bool parseNumber(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    out = int(value);
    return true;
}

// ASCII-only lower-casing, used to compare file extensions regardless of case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The pictures of a folder in name order.
std::vector<fs::path> picturesOf(const fs::path& folder) {
    std::vector<fs::path> list;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = lower(entry.path().extension().string());
        // Only regular files ending in .png, .jpg or .jpeg, in any case, are taken; subfolders are
        // not searched.
        if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg" || ext == ".jpeg"))
            list.push_back(entry.path());
    }
    // Paths are compared as text, so 10.png comes before 9.png, hence the zero-padded numbering
    // the usage text asks for.
    std::sort(list.begin(), list.end());
    return list;
}

// True on success. CFile::open and the codecs' Load report failure with a nonzero result, which is
// inverted here.
bool loadPicture(const fs::path& path, CSurface& picture) {
    CFile file;
    if (file.open(path.string())) return false;
    const bool png = lower(path.extension().string()) == ".png";
    if (png) return !CPng().Load(&picture, file);
    return !CJpg().Load(&picture, file);
}

int fromFolder(const fs::path& folder, std::ofstream& out, int fps, int quality) {
    const std::vector<fs::path> pictures = picturesOf(folder);
    if (pictures.empty()) {
        std::fprintf(stderr, "vantrel-mja: no PNG or JPEG picture in %s\n", folder.c_str());
        return kExitFailure;
    }
    // A first pass finds out whether any picture has alpha.
    bool alpha = false;
    // Every picture is decoded here and again below, because the alpha flag goes into the header
    // that CMjaWriter writes on construction, before the first frame.
    for (const fs::path& path : pictures) {
        CSurface picture;
        if (!loadPicture(path, picture)) {
            std::fprintf(stderr, "vantrel-mja: %s is not a picture the engine reads\n",
                         path.c_str());
            return kExitFailure;
        }
        // One 32-bit picture is enough to give the whole movie an alpha plane. Pictures without
        // alpha then get an opaque one.
        alpha = alpha || picture.GetPixelBits() == ISurface::PIXEL_32;
    }
    CMjaWriter writer(out, uint32_t(fps), alpha, quality);
    for (const fs::path& path : pictures) {
        CSurface picture;
        // The first failing picture stops the conversion; main then removes the partly written
        // output.
        if (!loadPicture(path, picture) || writer.Add(picture)) {
            std::fprintf(stderr, "vantrel-mja: cannot add %s\n", path.c_str());
            return kExitFailure;
        }
    }
    std::printf("%zu frames, %d per second%s\n", writer.GetFrames(), fps,
                alpha ? ", with alpha" : "");
    return 0;
}

int fromMovie(const fs::path& movie, std::ofstream& out, int fps, int quality) {
    // 44100 is passed as the sound sample rate; the sound fetched below is dropped.
    CMovieDecoder decoder(movie.string(), 44100);
    CMjaWriter writer(out, uint32_t(fps), false, quality);
    CMoviePicture picture;
    CSurface frame;
    // False until the decoder has shown a first picture; frames before it are skipped rather than
    // written blank.
    bool shown = false;
    std::vector<int16_t> sound;  // taken and dropped
    // The movie is sampled at the frame rate: each frame shows the picture
    // due at its time.
    for (int64_t index = 0;; ++index) {
        // Frame times are in whole milliseconds, rounded down: at 30 fps, frame 1 is at 33 ms and
        // frame 2 at 66 ms. When no new picture is due, `frame` keeps the last one, so that
        // picture is written again.
        const int64_t time = index * 1000 / fps;
        if (decoder.TakePicture(time, true, picture) && !decoder.Show(picture, frame)) shown = true;
        decoder.TakeSound(sound, time, false);
        sound.clear();
        // A frame at or past the end of the last picture is not the movie's.
        if (decoder.IsOver(time)) break;
        if (!shown) continue;
        if (writer.Add(frame)) {
            std::fprintf(stderr, "vantrel-mja: cannot write frame %lld\n", (long long)index);
            return kExitFailure;
        }
    }
    // A decoder failure or an empty result is reported with the decoder's error text when it has
    // one.
    if (decoder.GetState() == CMovieDecoder::State::kFailed || writer.GetFrames() == 0) {
        const std::string reason = decoder.GetError();
        std::fprintf(stderr, "vantrel-mja: %s has no picture that FFmpeg decodes%s%s\n",
                     movie.c_str(), reason.empty() ? "" : ": ", reason.c_str());
        return kExitFailure;
    }
    std::printf("%zu frames, %d per second\n", writer.GetFrames(), fps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    int fps = 30, quality = 85;
    // Options may come before, between or after the two paths. An option's value is consumed by
    // ++i, so it is never taken as a path.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-fps" || arg == "-quality") {
            if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
            const bool ok = arg == "-fps" ? parseNumber(argv[++i], 1, 1000, fps)
                                          : parseNumber(argv[++i], 1, 100, quality);
            if (!ok) return usage((arg + " is out of range").c_str());
        } else if (!arg.empty() && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) return usage(nullptr);
    const fs::path source = positional[0], output = positional[1];
    std::error_code error;
    // The error_code forms keep filesystem errors from throwing; a source that cannot be checked
    // is reported as not existing.
    if (!fs::exists(source, error)) {
        std::fprintf(stderr, "vantrel-mja: %s does not exist\n", source.c_str());
        return kExitFailure;
    }
    // The output is created before conversion begins, truncating any existing file.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "vantrel-mja: cannot create %s\n", output.c_str());
        return kExitFailure;
    }
    // A folder is read as pictures; anything else is handed to the movie decoder.
    const int result = fs::is_directory(source, error) ? fromFolder(source, out, fps, quality)
                                                       : fromMovie(source, out, fps, quality);
    // Closing flushes buffered frames, so write errors are only certain after it.
    out.close();
    if (result != 0 || !out) {
        // A failed conversion or write removes the output, so no partial movie is left. A write
        // error alone gets its own message and status 1.
        fs::remove(output, error);
        if (result == 0) std::fprintf(stderr, "vantrel-mja: cannot write %s\n", output.c_str());
        return result != 0 ? result : kExitFailure;
    }
    return 0;
}
