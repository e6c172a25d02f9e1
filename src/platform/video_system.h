#pragma once

namespace vantrel {

// The display connection of the process (SDL's video subsystem), or none in
// headless runs. Windows, message boxes and the event pump go through it.
class CVideoSystem {
  public:
    // Size of the virtual desktop of headless runs: a common desktop, so that
    // a game fits itself (and WIDTH=0 HEIGHT=0 fills it) as in a window.
    static constexpr int kHeadlessDesktopWidth = 1920;
    static constexpr int kHeadlessDesktopHeight = 1080;

    // Connects to the display, or records a headless run. True on failure
    // (no display): windows then fail to open.
    static bool start(bool headless);
    static void stop();

    static bool headless();
    // A display is connected: native windows and message boxes can be shown.
    static bool hasDisplay();

    // Usable bounds of the main display (the virtual desktop when headless).
    struct Bounds {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Bounds desktopBounds();
};

}  // namespace vantrel
