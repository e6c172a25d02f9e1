// vantrel-demo-art: draws the pictures of the demo game and writes them as PNG
// files. The same program always writes the same bytes.

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "demo_art.h"

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: vantrel-demo-art FOLDER [NAME...]\n"
                     "  Draws the demo game's images and writes them into FOLDER (created\n"
                     "  when missing), replacing files of the same names. With NAMEs\n"
                     "  (file names without .png) only those images are written.\n");
        return 2;
    }
    const std::string folder = argv[1];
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
        for (const auto& item : vantrel::demoArtItems())
            std::printf("%s/%s\n", folder.c_str(), item.file.c_str());
        return 0;
    }
    // A chosen few, for games that take part of the kit (the starter game).
    for (const auto& item : vantrel::demoArtItems()) {
        const std::string name = item.file.substr(0, item.file.rfind('.'));
        if (!wanted.erase(name)) continue;
        const std::string path = folder + "/" + item.file;
        std::string cause;
        if (vantrel::writePng(path, item.draw(), item.kind, cause)) {
            std::fprintf(stderr, "vantrel-demo-art: %s: %s\n", path.c_str(), cause.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    for (const std::string& name : wanted)
        std::fprintf(stderr, "vantrel-demo-art: %s: no such image\n", name.c_str());
    return wanted.empty() ? 0 : 1;
}
