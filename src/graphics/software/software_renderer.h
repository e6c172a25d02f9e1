#pragma once

#include "graphics/memory_surface.h"
#include "graphics/renderer.h"

struct SDL_Surface;

namespace vantrel {

// Software back end. The renderer is itself the back buffer: a PIXEL_32
// memory surface the size of the window, into which layers composite; at the
// end of a frame it is copied to the window's surface. Without a window it
// keeps the back buffer in memory only (headless runs).
class CSoftwareRenderer : public CSurface, public IGraphicRenderer {
  public:
    CSoftwareRenderer() = default;
    ~CSoftwareRenderer() override;

    // Back-buffer size used when Init gets no window (800x600 unless set).
    void SetHeadlessSize(int width, int height);

    bool Init(SDL_Window* window) override;
    // Re-making the back buffer through the surface interface keeps the
    // window's view of it in step.
    bool Init(int width, int height, int pixelBits, unsigned flags) override;
    void RenderStart() override {}
    void RenderEnd() override { Present(); }
    void Clear() override;
    int GetWidth() const override { return CSurface::GetWidth(); }
    int GetHeight() const override { return CSurface::GetHeight(); }
    ISurface* GetRenderTarget() override { return m_target ? m_target : this; }
    void SetRenderTarget(ISurface* surface) override { m_target = surface; }
    void Capture(ISurface* surface) override;
    const char* GetName() const override { return "software"; }

    // Copies the part of the back buffer inside `rect` to the window.
    void PresentRect(const CRect& rect);
    // Copies the whole back buffer to the window.
    void Present();
    SDL_Window* GetWindow() const { return m_window; }

  private:
    void WrapForWindow();

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_wrapper = nullptr;  // the back buffer seen as an SDL surface
    ISurface* m_target = nullptr;      // null: the back buffer
    int m_headlessWidth = 800;
    int m_headlessHeight = 600;
    bool m_presentFailed = false;
};

}  // namespace vantrel
