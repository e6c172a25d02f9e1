#pragma once

#include <memory>

#include "graphics/surface.h"

struct SDL_Window;

namespace vantrel {

class ILayer;

// One drawing back end: it begins a frame, lets every layer draw itself onto
// the current target and presents the back buffer.
class IGraphicRenderer {
  public:
    virtual ~IGraphicRenderer() = default;
    // Prepares drawing into `window` (null: no window, the back buffer is only
    // kept in memory). True on failure.
    virtual bool Init(SDL_Window* window) = 0;
    virtual void RenderStart() = 0;
    // Ends the frame and presents it.
    virtual void RenderEnd() = 0;
    // The back buffer, to black.
    virtual void Clear() = 0;
    // Back-buffer size in pixels, fixed at Init.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The surface layers currently draw into.
    virtual ISurface* GetRenderTarget() = 0;
    // Null selects the back buffer again.
    virtual void SetRenderTarget(ISurface* surface) = 0;
    // Makes `surface` a PIXEL_24 image of the back-buffer size holding a copy of
    // the back buffer.
    virtual void Capture(ISurface* surface) = 0;
    // Short name of the back end, for log lines.
    virtual const char* GetName() const = 0;
};

using RendererPtr = std::shared_ptr<IGraphicRenderer>;

class ILayerFactory {
  public:
    virtual ~ILayerFactory() = default;
    // A new empty layer of the back end the factory belongs to.
    virtual std::shared_ptr<ILayer> Create() = 0;
};

}  // namespace vantrel
