// The engine running a scenario: a headless main window (software drawing)
// boots main.iet, which is the input, and runs a few frames of it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/configuration.h"
#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "file/pack_file.h"
#include "input/input.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"
#include "platform/window_messages.h"
#include "support/fuzz_support.h"

using namespace vantrel;

namespace {
constexpr int kFrames = 5;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The game folder is the current directory; save data goes there too.
    // No program is found on the path, so a scenario cannot start one.
    const std::string& folder = fuzz::tempFolder();
    if (::chdir(folder.c_str()) != 0) std::abort();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("PATH", folder.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (CVideoSystem::start(true)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    fuzz::writeFile("main.iet", fuzz::asText(data, size));
    CPackFile::clearCache();
    // Every configuration key at its default, as a game without system.ini has.
    CDynamicVariables::destroy();
    setConfigurationDefaults();
    auto& settings = CDynamicVariables::instance();
    settings.setString("GameDataPath", fuzz::tempFolder());
    settings.setInt("ini.Width", 160);
    settings.setInt("ini.Height", 120);
    CMessageQueue::instance().clear();
    {
        CMainWindow window;
        if (!window.createFitted(kCenterPosition, kCenterPosition, 160, 120, "Vantrel", "",
                                 mainWindowStyle(false, false), 10, nullptr)) {
            for (int frame = 0; frame < kFrames; ++frame) {
                window.update();
                window.draw();
            }
        }
        window.destroy();
    }
    CInput::destroy();
    CMessageQueue::instance().clear();
    fuzz::dropLog();
    return 0;
}
