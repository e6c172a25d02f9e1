// The pictures of the user interface: message window, click-wait mark, rule
// image, title logo and buttons.
#include <algorithm>
#include <cmath>

#include "demo_art.h"
#include "stroke_font.h"

namespace vantrel {

namespace {
// Returns a Paint that ignores the position and gives back the captured colour, so a flat colour
// can go wherever draw expects a gradient.
CCanvas::Paint solid(const CColor& color) {
    return [color](float, float) { return color; };
}

// The click-wait mark: a downward triangle with rounded corners and a dark
// rim, `drop` pixels below its resting place.
void glyphMark(CCanvas& canvas, float left, float drop) {
    // Corners shift right by `left` and down by `drop`; for example, left 24 and drop 2 give
    // (29,9), (43,9) and (36,20).
    const std::vector<CVec2> triangle = {
        {left + 5, 7 + drop}, {left + 19, 7 + drop}, {left + 12, 18 + drop}};
    // Subtracting 1.5 from the polygon distance grows the triangle outward by 1.5 px, which rounds
    // its corners.
    const CCanvas::Distance shape = [&](float x, float y) {
        return polygonDistance(x, y, triangle) - 1.5f;
    };
    // The rim goes down first, grown by a further 1.5 px, so the fill painted over it leaves a
    // dark band about 1.5 px wide showing around the edge. Reversing the two calls would hide the
    // fill's rounded edge under the rim.
    canvas.draw(
        left, 0, left + 24, 24, [&](float x, float y) { return shape(x, y) - 1.5f; },
        solid(CColor::rgb(0x402a10, 0.85f)));
    // The fill runs from pale at the triangle's top to orange at its tip: (y - 5 - drop) / 15 is 0
    // at y = 5 + drop and 1 at y = 20 + drop, and mix clamps beyond that.
    canvas.draw(left, 0, left + 24, 24, shape, [drop](float, float y) {
        return mix(CColor::rgb(0xfff6c8), CColor::rgb(0xffb84a), (y - 5 - drop) / 15);
    });
}
}  // namespace

CCanvas drawMessageFrame() {
    constexpr float kW = 760, kH = 170, kRadius = 18;
    CCanvas canvas(static_cast<int>(kW), static_cast<int>(kH));
    // Body: deep blue, a little more opaque towards the bottom.
    canvas.draw(
        0, 0, kW, kH,
        [](float x, float y) { return roundedRectDistance(x, y, 1, 1, kW - 1, kH - 1, kRadius); },
        [](float, float y) {
            // The alpha rises from 0.74 at the top to 0.86 at the bottom, as y / kH goes from 0 to
            // 1.
            return mix(CColor::rgb(0x141c3c, 0.74f), CColor::rgb(0x0c1228, 0.86f), y / kH);
        });
    // A light rim two pixels wide, inset by three.
    canvas.draw(
        0, 0, kW, kH,
        [](float x, float y) {
            // The absolute distance minus 1 keeps only pixels within 1 px of the inset outline,
            // giving a 2 px band. Inset 4 with radius 15 puts the corner centres at 19, the same
            // as the body's 1 + 18, so the rim stays concentric with the body.
            return std::fabs(roundedRectDistance(x, y, 4, 4, kW - 4, kH - 4, kRadius - 3)) - 1.0f;
        },
        solid(CColor::rgb(0xb8ccff, 0.85f)));
    // A faint sheen along the top.
    canvas.draw(
        0, 0, kW, 40,
        [](float x, float y) { return roundedRectDistance(x, y, 8, 8, kW - 8, 36, 12); },
        [](float, float y) { return CColor::rgb(0xffffff, 0.10f * (1.0f - (y - 8) / 28)); });
    // Small diamonds at the two upper corners.
    for (const float cx : {28.0f, kW - 28}) {
        // Each diamond is centred at (cx, 20) with a half-width of 6 px, at x 28 and 732.
        canvas.polygon({{cx, 14}, {cx + 6, 20}, {cx, 26}, {cx - 6, 20}},
                       CColor::rgb(0xffd6e8, 0.9f));
    }
    return canvas;
}

// Draws one 24 px cell of the mark at rest.
CCanvas drawClickGlyph() {
    CCanvas canvas(24, 24);
    glyphMark(canvas, 0, 0);
    return canvas;
}

CCanvas drawClickGlyphCells() {
    // Down, further down, back, rest: a short bob, one cell after the other.
    const float drops[] = {0, 2, 4, 2};
    // The canvas is four 24 px cells side by side; cell i starts at x = 24 × i and uses drops[i].
    CCanvas canvas(96, 24);
    for (int i = 0; i < 4; ++i) glyphMark(canvas, static_cast<float>(24 * i), drops[i]);
    return canvas;
}

CCanvas drawRule() {
    // A diagonal sweep from the top left broken into soft discs: each pixel's
    // grey is the moment it changes during a transition (black first).
    constexpr int kW = 800, kH = 600, kCell = 50;
    CCanvas canvas(kW, kH);
    canvas.fill([](float x, float y) {
        // Runs from 0 at the top-left corner to 1 at the bottom-right: (x + y) / 1400.
        const float sweep = (x + y) / (kW + kH);
        // Finds the centre of the 50 px cell holding this pixel, e.g. x 73.5 gives 75.
        const float cx = std::floor(x / kCell) * kCell + kCell / 2.0f;
        const float cy = std::floor(y / kCell) * kCell + kCell / 2.0f;
        const float dx = x - cx, dy = y - cy;
        // The distance is divided by half the cell's diagonal (about 35.4), so a cell's corners
        // reach 1 and its centre is 0.
        const float disc = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / (kCell * 0.7071f));
        // The sweep outweighs the disc 3 to 1. A cell's centre is up to 0.25 darker than its
        // corners, so within each cell the change spreads outward from the centre. At pixel (25.5,
        // 25.5), v is about 0.75 × 0.036 + 0.25 × 0.01 ≈ 0.03.
        const float v = std::clamp(0.75f * sweep + 0.25f * disc, 0.0f, 1.0f);
        return CColor{v, v, v, 1};
    });
    return canvas;
}

CCanvas drawTitleLogo() {
    CCanvas canvas(560, 170);
    const auto shadow = solid(CColor::rgb(0x120a28, 0.55f));
    // The shadow pass is drawn first, 4 px right of and below the main text, so the lettering
    // painted over it leaves it showing as a drop shadow.
    CStrokeFont::draw(canvas, "VANTREL", 284, 62, 72, 14, shadow);
    CStrokeFont::draw(canvas, "VANTREL", 280, 58, 72, 10, [](float, float y) {
        // Goes from white at y 22 to pink at y 94; mix clamps outside that range.
        return mix(CColor::rgb(0xffffff), CColor::rgb(0xffb6d6), (y - 22) / 72);
    });
    CStrokeFont::draw(canvas, "DEMO", 282, 140, 28, 7, shadow);
    CStrokeFont::draw(canvas, "DEMO", 280, 138, 28, 4.5f, solid(CColor::rgb(0xdcd0ff)));
    // Thin rules either side of the subtitle.
    canvas.line({110, 138}, {200, 138}, 2, CColor::rgb(0xdcd0ff, 0.8f));
    // Both rules are 90 px long and symmetric about x 280, where the text is placed.
    canvas.line({360, 138}, {450, 138}, 2, CColor::rgb(0xdcd0ff, 0.8f));
    return canvas;
}

CCanvas drawButton(const std::string& label, bool hover) {
    constexpr float kW = 240, kH = 56;
    CCanvas canvas(static_cast<int>(kW), static_cast<int>(kH));
    // Hover picks a pinker, more opaque set for all four colours; the resting set is lavender at
    // 0.88 alpha.
    const CColor top = hover ? CColor::rgb(0xfff0f6, 0.97f) : CColor::rgb(0xf4f0ff, 0.88f);
    const CColor bottom = hover ? CColor::rgb(0xffc4da, 0.97f) : CColor::rgb(0xd4caf0, 0.88f);
    const CColor rim = hover ? CColor::rgb(0xd0487a) : CColor::rgb(0x7a68b0);
    const CColor text = hover ? CColor::rgb(0x8a1d4a) : CColor::rgb(0x3b2f66);
    // The pill is 50 px tall with radius 25, so its ends are full semicircles.
    const auto pill = [](float x, float y) {
        return roundedRectDistance(x, y, 3, 3, kW - 3, kH - 3, 25);
    };
    canvas.draw(0, 0, kW, kH, pill,
                [&](float, float y) { return mix(top, bottom, (y - 3) / (kH - 6)); });
    // This band is 2.5 px wide, centred 1.5 px inside the pill's edge, so the rim sits on the
    // inner edge of the fill it covers.
    canvas.draw(
        0, 0, kW, kH, [&](float x, float y) { return std::fabs(pill(x, y) + 1.5f) - 1.25f; },
        solid(rim));
    CStrokeFont::draw(canvas, label, kW / 2, kH / 2, 22, 3.6f, solid(text));
    if (hover) {
        // Arrow marks either side of the label.
        const float half = CStrokeFont::width(label, 22) / 2;
        for (const float side : {-1.0f, 1.0f}) {
            // Each tip sits 14 px beyond the label's end and its back 9 px further out, so both
            // arrows point in at the label. For side -1, back = tip - 9 lies to the left of the
            // tip.
            const float tip = kW / 2 + side * (half + 14);
            const float back = tip + side * 9;
            canvas.polygon({{back, kH / 2 - 7}, {tip, kH / 2}, {back, kH / 2 + 7}}, rim);
        }
    }
    return canvas;
}

CCanvas drawSettingsPanel() {
    constexpr float kW = 520, kH = 450, kRadius = 18;
    CCanvas canvas(static_cast<int>(kW), static_cast<int>(kH));
    canvas.draw(
        0, 0, kW, kH,
        [](float x, float y) { return roundedRectDistance(x, y, 1, 1, kW - 1, kH - 1, kRadius); },
        [](float, float y) {
            return mix(CColor::rgb(0x1c1838, 0.88f), CColor::rgb(0x100c24, 0.92f), y / kH);
        });
    canvas.draw(
        0, 0, kW, kH,
        [](float x, float y) {
            return std::fabs(roundedRectDistance(x, y, 4, 4, kW - 4, kH - 4, kRadius - 3)) - 1.0f;
        },
        solid(CColor::rgb(0xdcd0ff, 0.85f)));
    const auto ink = solid(CColor::rgb(0xf4f0ff));
    CStrokeFont::draw(canvas, "SETTINGS", kW / 2, 36, 26, 4.0f, ink);
    // The rule is centred on the panel at x 260.
    canvas.line({150, 60}, {370, 60}, 2, CColor::rgb(0xdcd0ff, 0.8f));
    // Captions of the four sliders (placed by the scenario at y 78, 134, 190
    // and 246) and of the full-screen button (at y 284).
    const char* const captions[] = {"BGM", "SE", "TEXT", "AUTO"};
    // Rows are 56 px apart at y 90, 146, 202 and 258. Each is 12 px below its slider's y, the
    // middle of a 24 px track.
    for (int row = 0; row < 4; ++row)
        CStrokeFont::draw(canvas, captions[row], 75, 90 + 56.0f * row, 20, 3.2f, ink);
    // Sits at 284 + 28, the middle of a 56 px button.
    CStrokeFont::draw(canvas, "SCREEN", 90, 312, 20, 3.2f, ink);
    return canvas;
}

CCanvas drawSliderTrack() {
    // The groove runs from y 8 to 16 with radius 4, so its ends are fully rounded.
    constexpr float kW = 320, kH = 24;
    CCanvas canvas(static_cast<int>(kW), static_cast<int>(kH));
    // A groove along the middle; the knob's centre runs from 12 to kW - 12.
    canvas.draw(
        0, 0, kW, kH,
        [](float x, float y) { return roundedRectDistance(x, y, 4, 8, kW - 4, 16, 4); },
        [](float x, float) {
            // Shifts from pink to blue across the width as x / kW goes from 0 to 1.
            return mix(CColor::rgb(0xffb6d6, 0.95f), CColor::rgb(0xb8ccff, 0.95f), x / kW);
        });
    canvas.draw(
        0, 0, kW, kH,
        [](float x, float y) {
            // A 1.5 px outline centred on the groove's edge, drawn over the fill.
            return std::fabs(roundedRectDistance(x, y, 4, 8, kW - 4, 16, 4)) - 0.75f;
        },
        solid(CColor::rgb(0x3b2f66, 0.9f)));
    return canvas;
}

CCanvas drawSliderKnob() {
    CCanvas canvas(24, 24);
    // A dark disc of radius 10.5, then a lighter disc of radius 8.5 over it, leaves a 2 px dark
    // ring.
    canvas.circle(12, 12, 10.5f, CColor::rgb(0x3b2f66));
    canvas.draw(
        0, 0, 24, 24,
        [](float x, float y) {
            return std::sqrt((x - 12) * (x - 12) + (y - 12) * (y - 12)) - 8.5f;
        },
        [](float, float y) { return mix(CColor::rgb(0xfff6fa), CColor::rgb(0xffc4da), y / 24); });
    return canvas;
}

const std::vector<CDemoArtItem>& demoArtItems() {
    // Built once on the first call. Each entry pairs a file name, a pixel format and a drawing
    // function, and nothing is drawn until writeDemoArt calls `draw`.
    static const std::vector<CDemoArtItem> items = {
        {"bg_title.png", PngKind::Rgb, drawTitleBackground},
        {"bg_day.png", PngKind::Rgb, drawDayBackground},
        {"bg_evening.png", PngKind::Rgb, drawEveningBackground},
        {"chara_normal.png", PngKind::Rgba, [] { return drawCharacter(false); }},
        {"chara_smile.png", PngKind::Rgba, [] { return drawCharacter(true); }},
        {"message_frame.png", PngKind::Rgba, drawMessageFrame},
        {"glyph.png", PngKind::Rgba, drawClickGlyph},
        {"glyph_cells.png", PngKind::Rgba, drawClickGlyphCells},
        {"rule_sweep.png", PngKind::Grey, drawRule},
        {"title_logo.png", PngKind::Rgba, drawTitleLogo},
        {"button_start.png", PngKind::Rgba, [] { return drawButton("START", false); }},
        {"button_start_hover.png", PngKind::Rgba, [] { return drawButton("START", true); }},
        {"button_load.png", PngKind::Rgba, [] { return drawButton("LOAD", false); }},
        {"button_load_hover.png", PngKind::Rgba, [] { return drawButton("LOAD", true); }},
        {"button_settings.png", PngKind::Rgba, [] { return drawButton("SETTINGS", false); }},
        {"button_settings_hover.png", PngKind::Rgba, [] { return drawButton("SETTINGS", true); }},
        {"button_exit.png", PngKind::Rgba, [] { return drawButton("EXIT", false); }},
        {"button_exit_hover.png", PngKind::Rgba, [] { return drawButton("EXIT", true); }},
        {"settings_panel.png", PngKind::Rgba, drawSettingsPanel},
        {"slider_track.png", PngKind::Rgba, drawSliderTrack},
        {"slider_knob.png", PngKind::Rgba, drawSliderKnob},
        {"button_name.png", PngKind::Rgba, [] { return drawButton("NAME", false); }},
        {"button_back.png", PngKind::Rgba, [] { return drawButton("BACK", false); }},
        {"button_full.png", PngKind::Rgba, [] { return drawButton("FULL", false); }},
        {"button_save.png", PngKind::Rgba, [] { return drawButton("SAVE", false); }},
        {"button_title.png", PngKind::Rgba, [] { return drawButton("TITLE", false); }},
    };
    return items;
}

// Returns true on failure, with `error` set to the path and cause, and false once every item is
// written. It stops at the first failure, so later files are not written.
bool writeDemoArt(const std::string& folder, std::string& error) {
    for (const CDemoArtItem& item : demoArtItems()) {
        const std::string path = folder + "/" + item.file;
        std::string cause;
        // Each picture is drawn just before it is written, and writePng reports failure by
        // returning true.
        if (writePng(path, item.draw(), item.kind, cause)) {
            error = path + ": " + cause;
            return true;
        }
    }
    return false;
}

}  // namespace vantrel
