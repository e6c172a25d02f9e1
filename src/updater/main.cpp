// updater: brings a game folder up to date from a web server.
//   updater -crc FILE -host HOST -dir DIR [-file RESULT] [-silent] [-check]
//           [-force] [-exec "COMMAND"]
#include <limits.h>
#include <unistd.h>

#include <string>

#include "base/command_line.h"
#include "debug/log.h"
#include "updater/result_file.h"
#include "updater/sdl_dialogs.h"
#include "updater/updater.h"

namespace {
// The folder of this program's executable file.
std::string programFolder() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string folder(path, static_cast<size_t>(n));
    size_t slash = folder.rfind('/');
    return slash == 0 ? "/" : folder.substr(0, slash);
}
}  // namespace

int main(int argc, char** argv) {
    using namespace vantrel;
    CUpdaterArguments arguments = readUpdaterArguments(parseArguments(argc, argv));

    // Notes on refused names and failed writes go to standard error.
    CLogSink::instance().setDebugMode(arguments.silent ? 0 : 1);
    CLogSink::instance().setDebugLevel(1);

    // With the required arguments given, the program's own folder becomes the
    // current folder, and relative names are taken below it.
    CUpdater::COptions options;
    if (arguments.complete) {
        std::string folder = programFolder();
        if (::chdir(folder.c_str()) == 0) options.root = std::move(folder);
    }
    CSdlDialogs dialogs;
    options.dialogs = &dialogs;
    CUpdater updater(std::move(arguments), std::move(options));
    return exitStatusOf(updater.run());
}
