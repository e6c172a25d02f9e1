// vantrel-demo-music: makes the music and sound effects of the demo game and
// writes them as Ogg Vorbis files. The same program always writes the same
// bytes.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tracks.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: vantrel-demo-music FOLDER\n"
                     "  Makes the demo game's sounds and writes them into FOLDER (created\n"
                     "  when missing), replacing files of the same names.\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vantrel-demo-music: %s: cannot create the folder\n", folder.c_str());
        return 1;
    }
    std::string error;
    if (vantrel::writeDemoSounds(folder, error)) {
        std::fprintf(stderr, "vantrel-demo-music: %s\n", error.c_str());
        return 1;
    }
    for (const auto& sound : vantrel::makeDemoSounds())
        std::printf("%s/%s.ogg\n", folder.c_str(), sound.file.c_str());
    return 0;
}
