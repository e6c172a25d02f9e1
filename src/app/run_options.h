#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Options of a run of the engine, taken from the parsed command line.
struct RunOptions {
    bool headless = false;                  // -headless: no window, no audio device, virtual clock
    int frames = 0;                         // -frames N: end cleanly after N frames (0: no limit)
    std::string logFile;                    // -log FILE: copy of every log line
    std::optional<std::string> archiveKey;  // -archivekey HEX40 (checked when applied)
    bool forceSoftwareRender = false;       // -fsr
    std::string inputFile;                  // -input FILE: input played back from a script
    std::string dumpVarsFile;               // -dumpvars FILE: the variables when the run ends
    // -shot LIST: frame numbers (1 = the first frame) whose presented picture
    // is written as DIR/frame-NNNNNN.png, DIR given by -shotdir (default: the
    // folder the engine was started in).
    std::vector<uint64_t> shotFrames;
    std::string shotDir;  // -shotdir DIR, as given
    // -wavout FILE: a headless run also writes the mixed sound to this WAVE
    // file (44.1 kHz, 16-bit stereo), sample for sample with the virtual clock.
    std::string waveOutFile;
    // -warp FILE:LABEL: after start-up the scenario goes on at this file and
    // label instead of the boot scenario's first block (an empty label: the
    // file's first block).
    std::string warpFile;
    std::string warpLabel;
    // Problems with option values, one message each (the options are ignored).
    std::vector<std::string> problems;
};

RunOptions readRunOptions(const std::map<std::string, std::string>& arguments);

// File name of the picture of frame `frame` in the shot folder: "frame-NNNNNN.png".
std::string shotFileName(uint64_t frame);

// What a screen-saver start does with its switches (only with SCREEN_SAVER=1).
enum class ScreenSaverStart {
    Preview,   // p or P: end at once
    Settings,  // neither s nor S: show the settings message, then end
    Show,      // s or S: run normally
};
ScreenSaverStart screenSaverStart(const std::map<std::string, std::string>& arguments);

}  // namespace vantrel
