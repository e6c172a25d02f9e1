#pragma once

#include <string>
#include <vector>

#include "synth.h"

namespace vantrel {

// One sound of the demo game: its file name under the sound folder and its
// samples.
struct CDemoSound {
    std::string file;
    CSynthTrack track;
};

// The title theme as an intro ("title_a") and a loop ("title_b"), the scene
// theme ("scene"), the click ("click") and the voice line ("voice").
std::vector<CDemoSound> makeDemoSounds();

// Writes every demo sound as FOLDER/NAME.ogg. True on failure (`error` says
// why).
bool writeDemoSounds(const std::string& folder, std::string& error);

}  // namespace vantrel
