#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/gl/gl_batch.h"
#include "graphics/gl/gl_context.h"
#include "graphics/gl/gl_surface.h"
#include "graphics/layer/layer.h"
#include "graphics/renderer.h"

namespace vantrel {

class CGlProgram;

// OpenGL 3.3 core back end. Layers draw into a framebuffer texture the size
// of the window (the back buffer, stored top row first like every surface);
// RenderEnd copies it to the window and swaps. Needs a window created with
// SDL_WINDOW_OPENGL; Init fails without a window or a usable context.
class CGlRenderer : public IGraphicRenderer {
  public:
    CGlRenderer();
    ~CGlRenderer() override;
    CGlRenderer(const CGlRenderer&) = delete;
    CGlRenderer& operator=(const CGlRenderer&) = delete;

    bool Init(SDL_Window* window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void Clear() override;
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    ISurface* GetRenderTarget() override;
    void SetRenderTarget(ISurface* surface) override;
    void Capture(ISurface* surface) override;
    const char* GetName() const override { return "OpenGL"; }
    // The driver's name for the device that draws (GL_RENDERER), once started.
    const std::string& GetDeviceName() const { return m_device; }

    // After a window size or full-screen change: the back buffer is made anew
    // at the window's drawable size (its contents are lost; the next frame
    // redraws them). Only colour formats are accepted. True on failure.
    bool ChangeMode(SDL_Window* window, int pixelBits, bool windowed);
    // Last failure text ("" when none).
    const std::string& GetErrorText() const { return m_error; }
    // The context surfaces are created with (null before a successful Init).
    const std::shared_ptr<CGlContext>& Context() const { return m_context; }
    CGlProgram* Program() const { return m_program.get(); }
    // The quad collector layers draw through, or null when layers draw one
    // draw call each (VANTREL_GL_BATCH=0 at Init, or SetBatching(false)).
    CGlBatch* Batch() const { return m_batching ? m_batch.get() : nullptr; }
    // Switches batching on or off (what was collected is drawn first). True
    // when the state asked for is in force.
    bool SetBatching(bool on);
    // Draws what layers have handed to the batch; called before anything
    // else that touches the GPU (uploads, clears, read-backs, presenting).
    void FlushBatch();
    // Flushes only when a collected quad reads the texture or draws into the
    // framebuffer (0: neither), so that changing them keeps the order.
    void FlushBatchFor(unsigned texture, unsigned framebuffer);
    // Draw calls issued for layers since Init (for measurements).
    uint64_t DrawCalls() const;
    // Counts a draw call made outside the batch.
    void CountDrawCall() { ++m_singleDrawCalls; }
    // Binds the framebuffer of the current target and sets the viewport.
    void BindTarget();
    // Size of the current target.
    int TargetWidth();
    int TargetHeight();

  private:
    bool Fail(const std::string& text);
    void Shutdown();

    SDL_Window* m_window = nullptr;
    std::shared_ptr<CGlContext> m_context;
    std::unique_ptr<CGlSurface> m_backBuffer;
    std::unique_ptr<CGlProgram> m_program;
    std::unique_ptr<CGlBatch> m_batch;  // built on first use, kept while switched off
    bool m_batching = false;
    uint64_t m_singleDrawCalls = 0;
    ISurface* m_target = nullptr;  // null: the back buffer
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
    std::string m_device;
};

class CGlSurfaceFactory : public ISurfaceFactory {
  public:
    explicit CGlSurfaceFactory(std::shared_ptr<CGlRenderer> renderer)
        : m_renderer(std::move(renderer)) {}
    SurfacePtr Create() override;

  private:
    std::shared_ptr<CGlRenderer> m_renderer;
};

// Layer drawn as one textured quad into an OpenGL target. Into any other
// target (a memory surface) it draws like the software layer.
class CGlLayer : public CLayer {
  public:
    explicit CGlLayer(std::shared_ptr<CGlRenderer> renderer);
    CGlLayer(const CGlLayer&) = default;

    DisplayObjectPtr Clone(bool copyState) override;
    void Draw(const CMatrix2D& matrix, float opacity, int flags) override;

  protected:
    // Also takes a PIXEL_32 mask (its alpha shapes the image).
    bool MaskUsable(const ISurface& mask) const override;

  private:
    void drawSingle(CGlSurface& target, unsigned texture, unsigned maskTexture,
                    const CGlBatch::CQuad& quad, int blend);

    std::shared_ptr<CGlRenderer> m_gl;
};

class CGlLayerFactory : public ILayerFactory {
  public:
    explicit CGlLayerFactory(std::shared_ptr<CGlRenderer> renderer)
        : m_renderer(std::move(renderer)) {}
    LayerPtr Create() override { return std::make_shared<CGlLayer>(m_renderer); }

  private:
    std::shared_ptr<CGlRenderer> m_renderer;
};

}  // namespace vantrel
