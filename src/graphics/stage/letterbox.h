#pragma once

namespace vantrel {

// Where the game area of w x h lies in a back buffer of W x H.
struct CLetterbox {
    enum Fit { NONE, WIDTH, HEIGHT };
    Fit fit = NONE;           // the axis the game fills (NONE: same ratio)
    float scale = 1.0f;       // game pixels to back-buffer pixels
    float offsetX = 0.0f;     // back-buffer position of the game's left edge
    float offsetY = 0.0f;     // and of its top edge (negative: cropped by side cut)
    float inputScale = 1.0f;  // back-buffer pixels to game pixels along the fitted axis
    int barWidth = 0;         // size of each of the two bars, 0 x 0 when none
    int barHeight = 0;
    bool bars = false;  // black (or side picture) bars beside the game area
};

// Fits the game whole into the back buffer (bars on the free sides) or, with
// `sideCut`, fills the back buffer and crops the overflowing dimension.
CLetterbox ComputeLetterbox(int backWidth, int backHeight, int gameWidth, int gameHeight,
                            bool sideCut);

}  // namespace vantrel
