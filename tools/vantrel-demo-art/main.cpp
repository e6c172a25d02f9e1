// vantrel-demo-art: draws the pictures of the demo game and writes them as PNG
// files. The same program always writes the same bytes.

#include <cstdio>
#include <filesystem>
#include <string>

#include "demo_art.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: vantrel-demo-art FOLDER\n"
                     "  Draws the demo game's images and writes them into FOLDER (created\n"
                     "  when missing), replacing files of the same names.\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vantrel-demo-art: %s: cannot create the folder\n", folder.c_str());
        return 1;
    }
    std::string error;
    if (vantrel::writeDemoArt(folder, error)) {
        std::fprintf(stderr, "vantrel-demo-art: %s\n", error.c_str());
        return 1;
    }
    for (const auto& item : vantrel::demoArtItems())
        std::printf("%s/%s\n", folder.c_str(), item.file.c_str());
    return 0;
}
