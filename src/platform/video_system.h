#pragma once

namespace vantrel {

// The display connection of the process (SDL's video subsystem), or none in
// headless runs. Windows, message boxes and the event pump go through it.
class CVideoSystem {
  public:
    // Size of the virtual desktop of headless runs: large enough that a game
    // window always gets the size it asks for.
    static constexpr int kHeadlessDesktop = 16384;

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
