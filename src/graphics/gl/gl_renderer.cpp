/*
 * Runs the OpenGL back end. Init creates a 3.3 core context on the SDL window, builds the
 * single-layer program and a window-sized render-target surface as back buffer, and switches
 * batching on unless it is turned off. Layers draw into the current target, which is the back
 * buffer or a surface given to SetRenderTarget; FlushBatch draws the quads the batch has collected
 * before anything else reads or changes the GPU state they depend on. RenderEnd copies the back
 * buffer to the window and swaps. Methods returning bool give true on failure, except SetBatching.
 */
#include "graphics/gl/gl_renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "debug/log.h"
#include "graphics/gl/gl_batch.h"
#include "graphics/gl/gl_program.h"
#include "graphics/renderer_setup.h"

namespace vantrel {

CGlRenderer::CGlRenderer() = default;

CGlRenderer::~CGlRenderer() {
    Shutdown();
}

void CGlRenderer::Shutdown() {
    // The batch goes first, so when the back buffer is released below, its flush finds no batch to
    // draw into it.
    if (m_batch) m_batch->Discard();
    m_batch.reset();
    m_backBuffer.reset();
    m_program.reset();
    // Surfaces made earlier share this context and may outlive the renderer; cutting the link
    // stops them from calling FlushBatchFor on it. The GL context itself is deleted only when the
    // last holder of the shared object lets go.
    if (m_context) m_context->renderer = nullptr;
    m_context.reset();
    m_target = nullptr;
}

// Always returns true, so Init can give `return Fail(...)` as its failure result; Shutdown leaves
// no half-built state behind.
bool CGlRenderer::Fail(const std::string& text) {
    m_error = text;
    log(0, "graphics: OpenGL: %s", text.c_str());
    Shutdown();
    return true;
}

bool CGlRenderer::Init(SDL_Window* window) {
    // A second Init first drops the earlier context, program and back buffer.
    Shutdown();
    m_error.clear();
    m_window = window;
    if (!window) return Fail("no window to draw into");
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        return Fail("the window was not created for OpenGL");
    }
    // These attributes only affect the next SDL_GL_CreateContext, so they must be set before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return Fail(std::string("no OpenGL 3.3 context: ") + SDL_GetError());
    // From here on the context is owned by the shared object, so every later Fail deletes it
    // through Shutdown.
    m_context = std::make_shared<CGlContext>();
    m_context->context = context;
    m_context->renderer = this;
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return Fail(std::string("context cannot be made current: ") + SDL_GetError());
    }
    SDL_GL_SetSwapInterval(1);
    // Drains errors left by earlier GL use, so the check after setup reports only errors made
    // here.
    while (glGetError() != GL_NO_ERROR) {
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0) return Fail("the window has no drawable area");
    m_program = std::make_unique<CGlProgram>();
    std::string error;
    if (!m_program->Build(error)) return Fail(error);
    m_singleDrawCalls = 0;
    m_backBuffer = std::make_unique<CGlSurface>(m_context);
    // The back buffer is always 32-bit, whatever mode the caller asks for later.
    if (m_backBuffer->Init(width, height, ISurface::PIXEL_32, ISurface::FLAG_RENDER_TARGET)) {
        return Fail("no back buffer");
    }
    if (glGetError() != GL_NO_ERROR) return Fail("setting up failed");
    m_width = width;
    m_height = height;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    log(3, "graphics: OpenGL %s on %s", version ? version : "?", device ? device : "?");
    m_device = device ? device : "";
    const char* batching = std::getenv("VANTREL_GL_BATCH");
    // Unset, or any value other than "0", turns batching on; a batch that fails to build leaves
    // layers drawing one call each.
    SetBatching(!batching || std::strcmp(batching, "0") != 0);
    m_target = nullptr;
    BindTarget();
    return false;
}

// `windowed` is not used; only the drawable size of the window matters.
bool CGlRenderer::ChangeMode(SDL_Window* window, int pixelBits, bool /*windowed*/) {
    if (pixelBits != ISurface::PIXEL_8 && pixelBits != ISurface::PIXEL_24 &&
        pixelBits != ISurface::PIXEL_32) {
        m_error = "Unsupported Pixed Format.";
        return true;
    }
    if (!m_context || !window) return true;
    // Collected quads are drawn into the old back buffer before it is replaced.
    FlushBatch();
    m_window = window;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    auto buffer = std::make_unique<CGlSurface>(m_context);
    if (width <= 0 || height <= 0 ||
        buffer->Init(width, height, ISurface::PIXEL_32, ISurface::FLAG_RENDER_TARGET)) {
        m_error = "no back buffer for the new window size";
        log(0, "graphics: OpenGL: %s", m_error.c_str());
        return true;
    }
    // The old buffer is replaced only once the new one is built, so a failure keeps drawing at the
    // previous size.
    m_backBuffer = std::move(buffer);
    m_width = width;
    m_height = height;
    m_target = nullptr;
    BindTarget();
    return false;
}

bool CGlRenderer::SetBatching(bool on) {
    FlushBatch();
    m_batching = on;
    // True when switched off, or when a batch already exists; a batch built earlier survives being
    // switched off.
    if (!on || m_batch) return true;
    // Before Init there is no context: m_batching stays set, but Batch() gives null because
    // m_batch is null.
    if (!m_context) return false;
    auto batch = std::make_unique<CGlBatch>();
    std::string error;
    if (!batch->Build(error)) {
        // Layers still draw, one draw call each.
        log(0, "graphics: OpenGL: %s", error.c_str());
        m_batching = false;
        return false;
    }
    // On a software rasteriser one image per draw call (see SetImageSlots).
    if (IsSoftwareRasteriserName(m_device.c_str())) batch->SetImageSlots(1);
    m_batch = std::move(batch);
    return true;
}

void CGlRenderer::FlushBatch() {
    if (!m_batch || m_batch->Empty()) return;
    m_batch->Flush();
    // Binds the current target's framebuffer and viewport again, whatever the flush left bound.
    BindTarget();
}

void CGlRenderer::FlushBatchFor(unsigned texture, unsigned framebuffer) {
    if (m_batch && m_batch->Uses(texture, framebuffer)) FlushBatch();
}

uint64_t CGlRenderer::DrawCalls() const {
    return m_singleDrawCalls + (m_batch ? m_batch->DrawCalls() : 0);
}

ISurface* CGlRenderer::GetRenderTarget() {
    if (m_target) return m_target;
    return m_backBuffer.get();
}

void CGlRenderer::SetRenderTarget(ISurface* surface) {
    // The back buffer is stored as null, so the target follows a back buffer that ChangeMode
    // replaces.
    m_target = surface == m_backBuffer.get() ? nullptr : surface;
    BindTarget();
}

void CGlRenderer::BindTarget() {
    if (!m_backBuffer) return;
    // Targets that are not OpenGL surfaces, or OpenGL surfaces without a framebuffer, leave the
    // current binding as it is.
    auto* gl = dynamic_cast<CGlSurface*>(GetRenderTarget());
    if (!gl || !gl->Framebuffer()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, gl->Framebuffer());
    glViewport(0, 0, gl->GetWidth(), gl->GetHeight());
}

int CGlRenderer::TargetWidth() {
    ISurface* t = GetRenderTarget();
    return t ? t->GetWidth() : 0;
}

int CGlRenderer::TargetHeight() {
    ISurface* t = GetRenderTarget();
    return t ? t->GetHeight() : 0;
}

void CGlRenderer::RenderStart() {
    if (!m_context) return;
    // Each frame makes this renderer's context current again before binding the target.
    SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context->context));
    BindTarget();
}

void CGlRenderer::RenderEnd() {
    if (!m_backBuffer) return;
    FlushBatch();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer->Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    // All channels are enabled so the clear writes every one of them, whatever mask a layer left
    // set.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The whole window is cleared to opaque black first. Example: a 640x480 back buffer in an
    // 800x600 window blits to destination rows 600 down to 120 and columns 0 to 640, so it sits
    // top-left, and the rest of the window stays black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The back buffer holds the top row first; the window's first row is the
    // bottom one. Anchored at the top-left corner, like the software back end.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, height, m_width, height - m_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(m_window);
    // After the swap, the current target is bound again for the next frame's draws.
    BindTarget();
}

void CGlRenderer::Clear() {
    if (!m_backBuffer) return;
    // Clearing always returns to the back buffer and sets every channel to 0.
    m_target = nullptr;
    BindTarget();
    m_backBuffer->ClearTarget(0);
}

void CGlRenderer::Capture(ISurface* surface) {
    if (!surface || !m_backBuffer) return;
    // Surface Init returns true on failure; nothing is read then.
    if (surface->Init(m_width, m_height, ISurface::PIXEL_24, 0)) return;
    FlushBatch();
    // Four bytes per pixel, matching the GL_BGRA read with rows packed at alignment 4.
    std::vector<uint8_t> pixels(size_t(m_width) * size_t(m_height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer->Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The back buffer stores its top row first, so row y read here is line y of the picture and is
    // copied without flipping.
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    BindTarget();
    surface->Lock();
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = surface->GetLine(y);
        // Copying stops at the first line the surface cannot give.
        if (!row) break;
        std::memcpy(row, pixels.data() + size_t(y) * size_t(m_width) * 4, size_t(m_width) * 4);
    }
    surface->Unlock();
}

SurfacePtr CGlSurfaceFactory::Create() {
    // Surfaces share the renderer's context; before a successful Init that is null, and such
    // surfaces cannot become render targets.
    return std::make_shared<CGlSurface>(m_renderer->Context());
}

}  // namespace vantrel
