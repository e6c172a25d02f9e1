// vantrel-demo-music: makes the music and sound effects of the demo game and
// writes them as Ogg Vorbis files. The same program always writes the same
// bytes.

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "ogg_output.h"
#include "tracks.h"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: vantrel-demo-music FOLDER [NAME...]\n"
                     "  Makes the demo game's sounds and writes them into FOLDER (created\n"
                     "  when missing), replacing files of the same names. With NAMEs\n"
                     "  (file names without .ogg) only those sounds are written.\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::set<std::string> wanted(argv + 2, argv + argc);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vantrel-demo-music: %s: cannot create the folder\n", folder.c_str());
        return 1;
    }
    if (wanted.empty()) {
        std::string error;
        if (vantrel::writeDemoSounds(folder, error)) {
            std::fprintf(stderr, "vantrel-demo-music: %s\n", error.c_str());
            return 1;
        }
        for (const auto& sound : vantrel::makeDemoSounds())
            std::printf("%s/%s.ogg\n", folder.c_str(), sound.file.c_str());
        return 0;
    }
    // A chosen few, for games that take part of the kit (the starter game).
    // Each keeps the stream serial number it has in the whole set, so its
    // bytes are those of the demo's file.
    int serial = 1;
    for (const auto& sound : vantrel::makeDemoSounds()) {
        const int own = serial++;
        if (!wanted.erase(sound.file)) continue;
        const std::string path = folder + "/" + sound.file + ".ogg";
        if (vantrel::writeOgg(path, sound.track, own)) {
            std::fprintf(stderr, "vantrel-demo-music: %s: cannot write the file\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    for (const std::string& name : wanted)
        std::fprintf(stderr, "vantrel-demo-music: %s: no such sound\n", name.c_str());
    return wanted.empty() ? 0 : 1;
}
