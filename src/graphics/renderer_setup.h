#pragma once

#include <memory>

#include "graphics/graphic_renderer.h"

namespace vantrel {

// Whether the software back end is asked for: the command-line switch `fsr`
// or the property ini.ForceSoftwareRender.
bool SoftwareRenderRequested();

// The back-end registry with every back end to try, in order: OpenGL (unless
// `forceSoftware`), then the software compositor, which always starts. Call
// Init on the result with the window (null for a headless run, which the
// software back end serves at headlessWidth x headlessHeight).
std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(bool forceSoftware, int headlessWidth,
                                                        int headlessHeight);

}  // namespace vantrel
