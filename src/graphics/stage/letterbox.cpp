/*
 * Places the game area in the back buffer at one uniform scale: the smaller axis ratio fits it
 * whole with bars, the larger (with sideCut) fills the buffer and crops.
 */
#include "graphics/stage/letterbox.h"

#include <cmath>

namespace vantrel {

CLetterbox ComputeLetterbox(int backWidth, int backHeight, int gameWidth, int gameHeight,
                            bool sideCut) {
    CLetterbox box;
    // Any non-positive size yields the default box: scale 1, no offsets, no bars.
    if (backWidth <= 0 || backHeight <= 0 || gameWidth <= 0 || gameHeight <= 0) return box;
    const float W = float(backWidth), H = float(backHeight);
    const float w = float(gameWidth), h = float(gameHeight);
    const float sx = W / w, sy = H / h;
    if (sx == 1.0f && sy == 1.0f) return box;

    // E.g. back 1920x1080, game 800x600: sx 2.4, sy 1.8; without side cut HEIGHT, scale 1.8,
    // offsetX 240, bars 240x1080; with side cut WIDTH, scale 2.4, offsetY -180, no bars.
    if ((!sideCut && sx < sy) || (sideCut && sx > sy)) {
        box.fit = CLetterbox::WIDTH;
        box.scale = sx;
        box.offsetY = (H - sx * h) / 2.0f;
        box.inputScale = w / W;
        box.barWidth = backWidth;
        box.barHeight = int(std::floor(box.offsetY + 0.5f));
    } else if ((!sideCut && sy < sx) || (sideCut && sx < sy)) {
        box.fit = CLetterbox::HEIGHT;
        box.scale = sy;
        box.offsetX = (W - sy * w) / 2.0f;
        box.inputScale = h / H;
        box.barWidth = int(std::floor(box.offsetX + 0.5f));
        box.barHeight = backHeight;
    } else {
        box.scale = sx;
        box.inputScale = w / W;
    }
    box.bars = !sideCut && box.fit != CLetterbox::NONE && box.barWidth > 0 && box.barHeight > 0;
    if (!box.bars) box.barWidth = box.barHeight = 0;
    return box;
}

}  // namespace vantrel
