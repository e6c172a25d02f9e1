#pragma once

#include <memory>
#include <string>

namespace vantrel {

class CFontRenderer;
class CStage;

// The font of an engine-drawn control: the installed face `faceUtf8` (the
// system's substitute when it is not installed) at `height` pixels, regular
// weight, for text in the scenario character set `charset`. Null when no
// face can be had.
std::shared_ptr<CFontRenderer> makeWidgetFonts(CStage& stage, int charset,
                                               const std::string& faceUtf8, int height);

}  // namespace vantrel
