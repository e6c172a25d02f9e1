#pragma once

#include <memory>

#include "graphics/graphic_renderer.h"

namespace vantrel {

// Whether the software back end is asked for: the command-line switch `fsr`
// or the property ini.ForceSoftwareRender.
bool SoftwareRenderRequested();

// Whether OpenGL would be drawn by a software rasteriser, judged before any
// OpenGL library is loaded: Mesa told to rasterise in software
// (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER=llvmpipe/softpipe/swrast), or no
// graphics device to draw with (no /dev/dri render node, no NVIDIA device).
bool SoftwareRasteriserExpected();

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser.
bool IsSoftwareRasteriserName(const char* name);

// The environment's choice: VANTREL_RENDERER=opengl keeps OpenGL even on a
// software rasteriser, VANTREL_RENDERER=software asks for the software back
// end; anything else leaves the choice to the engine.
enum class RendererPreference { Automatic, OpenGl, Software };
RendererPreference RendererPreferenceFromEnvironment();

// Set when a window must be drawn by OpenGL even where it would rasterise in
// software: the game does not fit the desktop and only OpenGL scales it down.
void SetOpenGlNeeded(bool needed);
// OpenGL stays even on a software rasteriser: asked for by name, or needed.
bool OpenGlKeptOnSoftwareRasteriser();

// Whether a window is drawn by the software back end: asked for (see
// SoftwareRenderRequested, VANTREL_RENDERER), or OpenGL would be a software
// rasteriser, on which the software compositor is faster.
bool SoftwareRenderChosen();

// The back-end registry with every back end to try, in order: OpenGL (unless
// `forceSoftware`), then the software compositor, which always starts. Call
// Init on the result with the window (null for a headless run, which the
// software back end serves at headlessWidth x headlessHeight).
std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(bool forceSoftware, int headlessWidth,
                                                        int headlessHeight);

}  // namespace vantrel
