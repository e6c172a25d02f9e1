#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace vantrel {

// Capital letters drawn as strokes on a grid 4 units wide and 6 high (y
// downwards), for the labels of the demo's buttons and title. No font file is
// involved, so the pictures depend on nothing installed.
class CStrokeFont {
  public:
    // The strokes of `text` as segments, the letters `size` pixels high with
    // their top-left corner at (left, top). Letters the font lacks are skipped
    // like spaces.
    static std::vector<std::pair<CVec2, CVec2>> layout(const std::string& text, float left,
                                                       float top, float size);
    // Width in pixels of `text` at `size` (letter advance 6 units, no trailing gap).
    static float width(const std::string& text, float size);

    // Draws `text` centred on (cx, cy) with strokes `thickness` wide. All
    // strokes form one shape, so joints and crossings are not blended twice.
    static void draw(CCanvas& canvas, const std::string& text, float cx, float cy, float size,
                     float thickness, const CCanvas::Paint& paint);
};

}  // namespace vantrel
