#pragma once

#include <string>

namespace vantrel::test {

// A movie written with FFmpeg's libraries: vertical colour bars (red, green,
// blue, white, left to right, each a quarter of the width) and, with `tone`,
// a 440 Hz stereo tone as 16-bit PCM. `codec` names the video encoder
// ("mpeg4", "libx264", ...); the container follows the file name's
// extension. False when FFmpeg refuses anything.
struct ClipSpec {
    int width = 64;
    int height = 48;
    int fps = 25;
    int frames = 25;
    bool tone = true;
    std::string codec = "mpeg4";
    // Instead of the bars, a moving picture with fine detail and noise, for
    // measurements (a codec does as much work as on filmed scenes).
    bool busy = false;
};
bool makeClip(const std::string& path, const ClipSpec& spec);

// The bar colour (0xRRGGBB) at x of a clip `width` wide.
unsigned barColour(int x, int width);

}  // namespace vantrel::test
