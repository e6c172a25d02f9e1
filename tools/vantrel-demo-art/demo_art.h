#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "png_output.h"

namespace vantrel {

// The pictures of the demo game. Each is drawn from shapes by this program;
// the game folder holds the PNG files it writes.
CCanvas drawTitleBackground();        // 800x600, night sky over hills
CCanvas drawDayBackground();          // 800x600, a meadow under a blue sky
CCanvas drawEveningBackground();      // 800x600, the same meadow at sunset
CCanvas drawCharacter(bool smiling);  // sprite with alpha, waist up
CCanvas drawMessageFrame();           // semi-transparent message window
CCanvas drawClickGlyph();             // 24x24 click-wait mark
CCanvas drawClickGlyphCells();        // the mark bobbing, four 24x24 cells side by side
CCanvas drawRule();                   // 800x600 grey rule image for transitions
CCanvas drawTitleLogo();              // the game's name
CCanvas drawButton(const std::string& label, bool hover);  // 240x56 title-screen button
CCanvas drawSettingsPanel();  // 520x330 settings window with its captions
CCanvas drawSliderTrack();    // 320x24 groove of a volume slider
CCanvas drawSliderKnob();     // 24x24 knob of a volume slider

// The movie layer's pictures (320x200 with alpha), numbered from 0; the last
// one is empty.
int fireflyFrameCount();
CCanvas drawFireflyFrame(int index);

// One file of the set: its name under the output folder, how it is stored
// and how it is drawn.
struct CDemoArtItem {
    std::string file;
    PngKind kind;
    CCanvas (*draw)();
};

// Every file of the demo's art, in the order it is written.
const std::vector<CDemoArtItem>& demoArtItems();

// Draws every item and writes it under `folder` (which must exist). True on
// failure; `error` names the file and the cause.
bool writeDemoArt(const std::string& folder, std::string& error);

}  // namespace vantrel
