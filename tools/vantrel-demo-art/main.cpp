// vantrel-demo-art: draws the pictures of the demo game and writes them as PNG
// files. The same program always writes the same bytes.

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "demo_art.h"

namespace {

// The movie layer's pictures as 0001.png, 0002.png, ... for vantrel-mja.
int writeMovieFrames(const std::string& folder) {
    // File names count from one while frames count from zero: frame 0 becomes "/0001.png", and the
    // leading slash joins the name to the folder.
    for (int i = 0; i < vantrel::fireflyFrameCount(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.png", i + 1);
        std::string cause;
        if (vantrel::writePng(folder + name, vantrel::drawFireflyFrame(i), vantrel::PngKind::Rgba,
                              cause)) {
            std::fprintf(stderr, "vantrel-demo-art: %s%s: %s\n", folder.c_str(), name,
                         cause.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // "-movie" counts only when exactly one folder follows it; any other first argument starting
    // with '-', or no argument at all, gets the usage text.
    const bool movie = argc == 3 && std::string(argv[1]) == "-movie";
    if (argc < 2 || (argv[1][0] == '-' && !movie)) {
        std::fprintf(stderr,
                     "usage: vantrel-demo-art FOLDER [NAME...]\n"
                     "       vantrel-demo-art -movie FOLDER\n"
                     "  Draws the demo game's images and writes them into FOLDER (created\n"
                     "  when missing), replacing files of the same names. With NAMEs\n"
                     "  (file names without .png) only those images are written. With\n"
                     "  -movie, the pictures of the movie layer are written instead, as\n"
                     "  0001.png, 0002.png, ...\n");
        return 2;
    }
    if (movie) {
        std::error_code ec;
        std::filesystem::create_directories(argv[2], ec);
        return writeMovieFrames(argv[2]);
    }
    const std::string folder = argv[1];
    // The remaining arguments become a set, so a name given twice is written once; whatever is
    // still in the set after the loop matched no item.
    std::set<std::string> wanted(argv + 2, argv + argc);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vantrel-demo-art: %s: cannot create the folder\n", folder.c_str());
        return 1;
    }
    if (wanted.empty()) {
        std::string error;
        if (vantrel::writeDemoArt(folder, error)) {
            std::fprintf(stderr, "vantrel-demo-art: %s\n", error.c_str());
            return 1;
        }
        // The written paths are printed only after every file succeeded, so a failed run lists
        // none.
        for (const auto& item : vantrel::demoArtItems())
            std::printf("%s/%s\n", folder.c_str(), item.file.c_str());
        return 0;
    }
    // A chosen few, for games that take part of the kit (the starter game).
    for (const auto& item : vantrel::demoArtItems()) {
        // An item's name is its file name cut at the last dot, so "x.png" matches the argument
        // "x"; erase returns 0 when that name was not asked for.
        const std::string name = item.file.substr(0, item.file.rfind('.'));
        if (!wanted.erase(name)) continue;
        const std::string path = folder + "/" + item.file;
        std::string cause;
        // Files are written in demoArtItems order, not argument order, and the first failure ends
        // the run with exit code 1.
        if (vantrel::writePng(path, item.draw(), item.kind, cause)) {
            std::fprintf(stderr, "vantrel-demo-art: %s: %s\n", path.c_str(), cause.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    for (const std::string& name : wanted)
        std::fprintf(stderr, "vantrel-demo-art: %s: no such image\n", name.c_str());
    // Exit code 1 when any requested name matched nothing, even though the matching images were
    // written.
    return wanted.empty() ? 0 : 1;
}
