// Save files read by the engine: the input is a save file of any kind (slot,
// saveg.dat, system.dat, by its kind byte) loaded into an engine in a
// headless main window, which restores a slot by replaying its records. A
// damaged file must be refused without a crash and without allocating for
// counts or lengths the file cannot hold.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/configuration.h"
#include "app/main_window.h"
#include "base/dynamic_variables.h"
#include "engine/vantrel.h"
#include "file/pack_file.h"
#include "input/input.h"
#include "platform/video_system.h"
#include "platform/window_geometry.h"
#include "platform/window_messages.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The game folder is the current directory; save data goes there too.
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
    fuzz::writeFile("main.iet", "[stop]\n");
    fuzz::writeFile("slot.dat", fuzz::asText(data, size));
    CPackFile::clearCache();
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
            window.update();
            if (CVantrel* engine = window.engine()) {
                // What loads must save again and load once more.
                if (!engine->loadFile("slot.dat")) {
                    window.update();
                    window.draw();
                    engine->saveState("again.dat", true);
                    if (engine->loadFile("again.dat")) std::abort();
                }
            }
        }
        window.destroy();
    }
    CInput::destroy();
    CMessageQueue::instance().clear();
    fuzz::dropLog();
    return 0;
}
