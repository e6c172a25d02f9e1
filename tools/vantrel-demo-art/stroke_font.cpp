/*
 * Holds the stroke shapes of the capital letters and turns text into line segments drawn as one
 * anti-aliased shape. layout walks the text, scales each letter's polylines from grid units to
 * pixels and emits their consecutive point pairs. width gives the extent of those letters. draw
 * centres the text using width, gets its segments from layout and gives canvas.draw a distance
 * equal to the nearest segment's distance minus half the thickness. The letter table is built on
 * first use and shared by every call.
 */
#include "stroke_font.h"

#include <algorithm>
#include <map>

namespace vantrel {

namespace {
using Polyline = std::vector<CVec2>;

// Each letter maps to polylines on the 4 by 6 grid, and a polyline of n points yields n − 1
// segments. Only the listed capitals have strokes; lowercase letters, digits and every other
// character are absent.
const std::map<char, std::vector<Polyline>>& letters() {
    static const std::map<char, std::vector<Polyline>> table = {
        {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.8f, 3.9f}, {3.2f, 3.9f}}}},
        {'B',
         {{{0, 0}, {0, 6}, {3, 6}, {4, 5.2f}, {4, 3.8f}, {3, 3}, {0, 3}},
          {{0, 0}, {2.8f, 0}, {3.7f, 0.7f}, {3.7f, 2.3f}, {2.8f, 3}}}},
        {'C', {{{4, 0.9f}, {3, 0}, {1.2f, 0}, {0, 1.3f}, {0, 4.7f}, {1.2f, 6}, {3, 6}, {4, 5.1f}}}},
        {'D', {{{0, 0}, {2, 0}, {3.5f, 1.2f}, {4, 3}, {3.5f, 4.8f}, {2, 6}, {0, 6}, {0, 0}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
        {'G',
         {{{4, 0.9f},
           {3, 0},
           {1.2f, 0},
           {0, 1.3f},
           {0, 4.7f},
           {1.2f, 6},
           {3, 6},
           {4, 5},
           {4, 3.4f},
           {2.4f, 3.4f}}}},
        {'I', {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}}},
        {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.6f}}, {{1.3f, 2.6f}, {4, 6}}}},
        {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3.6f}, {4, 0}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O',
         {{{1.2f, 0},
           {2.8f, 0},
           {4, 1.3f},
           {4, 4.7f},
           {2.8f, 6},
           {1.2f, 6},
           {0, 4.7f},
           {0, 1.3f},
           {1.2f, 0}}}},
        {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 0.8f}, {4, 2.2f}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
        {'S',
         {{{4, 0.8f},
           {3.2f, 0},
           {0.8f, 0},
           {0, 0.8f},
           {0, 2.2f},
           {0.8f, 3},
           {3.2f, 3},
           {4, 3.8f},
           {4, 5.2f},
           {3.2f, 6},
           {0.8f, 6},
           {0, 5.2f}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'U', {{{0, 0}, {0, 4.7f}, {1.2f, 6}, {2.8f, 6}, {4, 4.7f}, {4, 0}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
    };
    return table;
}

// Grid units from one letter's left edge to the next, leaving a 2-unit gap after each 4-unit-wide
// letter.
constexpr float kAdvance = 6.0f;
constexpr float kLetterWidth = 4.0f;
}  // namespace

std::vector<std::pair<CVec2, CVec2>> CStrokeFont::layout(const std::string& text, float left,
                                                         float top, float size) {
    // One grid unit is a sixth of `size`, so the 6-unit letter height equals `size`; size 24 gives
    // 4 pixels per unit.
    const float unit = size / 6.0f;
    std::vector<std::pair<CVec2, CVec2>> segments;
    float x = left;
    for (char c : text) {
        auto it = letters().find(c);
        if (it != letters().end()) {
            for (const Polyline& line : it->second)
                for (size_t i = 1; i < line.size(); ++i)
                    segments.push_back({{x + line[i - 1].x * unit, top + line[i - 1].y * unit},
                                        {x + line[i].x * unit, top + line[i].y * unit}});
        }
        // The pen advances for every character, found or not, so a space or an unknown character
        // leaves a letter-wide gap.
        x += kAdvance * unit;
    }
    return segments;
}

float CStrokeFont::width(const std::string& text, float size) {
    if (text.empty()) return 0;
    const float unit = size / 6.0f;
    // Example: "OK" at size 24 has unit 4, giving (1 × 6 + 4) × 4 = 40 pixels. Characters are
    // counted as bytes of the string.
    return (static_cast<float>(text.size() - 1) * kAdvance + kLetterWidth) * unit;
}

void CStrokeFont::draw(CCanvas& canvas, const std::string& text, float cx, float cy, float size,
                       float thickness, const CCanvas::Paint& paint) {
    const float w = width(text, size);
    // The top is placed so that the letter height `size` is centred on cy.
    const float left = cx - w / 2, top = cy - size / 2;
    const auto segments = layout(text, left, top, size);
    // Text with no drawable letters draws nothing.
    if (segments.empty()) return;
    const float half = thickness / 2;
    // The box is the text's extent widened by half the thickness on every side, since a stroke
    // reaches that far past its centre line.
    canvas.draw(
        left - half, top - half, left + w + half, top + size + half,
        [&segments, half](float x, float y) {
            // The distance starts far above any real one, so the first segment always replaces it.
            float nearest = 1e30f;
            for (const auto& [a, b] : segments)
                nearest = std::min(nearest, segmentDistance(x, y, a, b));
            // Taking the minimum over all segments, then subtracting half the thickness, makes a
            // single union shape, so overlapping strokes are covered once.
            return nearest - half;
        },
        paint);
}

}  // namespace vantrel
