// vantrel-updatelist: writes the update list of a game folder to standard
// output, one "name,digest" line per file, for the updater's list.php.
//   vantrel-updatelist DIR > DIR/list.php
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "updater/file_digest.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel-updatelist DIR > DIR/list.php\n");
        return 2;
    }
    fs::path root = argv[1];
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        std::fprintf(stderr, "vantrel-updatelist: %s is not a folder\n", argv[1]);
        return 1;
    }
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) continue;
        std::string name = it->path().lexically_relative(root).generic_string();
        // The list itself, when it is written into the folder, is not listed.
        if (name == "list.php") continue;
        if (name.find_first_of(",\n\r") != std::string::npos) {
            std::fprintf(
                stderr,
                "vantrel-updatelist: %s: a comma or line break cannot be listed; left out\n",
                name.c_str());
            continue;
        }
        names.push_back(name);
    }
    if (error) {
        std::fprintf(stderr, "vantrel-updatelist: %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());
    int failed = 0;
    for (const std::string& name : names) {
        std::optional<std::string> digest = vantrel::digestOfFile((root / name).string());
        if (!digest) {
            std::fprintf(stderr, "vantrel-updatelist: %s cannot be read\n", name.c_str());
            failed = 1;
            continue;
        }
        std::printf("%s,%s\n", name.c_str(), digest->c_str());
    }
    return failed;
}
