#include "graphics/software/software_renderer.h"

#include <SDL.h>

#include <cstring>

#include "debug/log.h"

namespace vantrel {

CSoftwareRenderer::~CSoftwareRenderer() {
    if (m_wrapper) SDL_FreeSurface(m_wrapper);
}

void CSoftwareRenderer::SetHeadlessSize(int width, int height) {
    m_headlessWidth = width;
    m_headlessHeight = height;
}

bool CSoftwareRenderer::Init(SDL_Window* window) {
    // The window surface is copied to the window by the window system itself
    // (shared memory under X11), not through a texture of SDL's renderer:
    // that would load OpenGL, which on a software rasteriser costs a core's
    // share and tens of megabytes for a plain copy. The environment may
    // still ask for SDL's own choice.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    m_window = window;
    m_target = nullptr;
    m_presentFailed = false;
    int width = m_headlessWidth, height = m_headlessHeight;
    if (window) SDL_GetWindowSize(window, &width, &height);
    return Init(width, height, PIXEL_32, 0);
}

bool CSoftwareRenderer::Init(int width, int height, int pixelBits, unsigned flags) {
    if (m_wrapper) {
        SDL_FreeSurface(m_wrapper);
        m_wrapper = nullptr;
    }
    if (CSurface::Init(width, height, pixelBits, flags)) return true;
    WrapForWindow();
    return false;
}

void CSoftwareRenderer::WrapForWindow() {
    if (!m_window || GetBytesPerPixel() != 4) return;
    // Bytes B, G, R, X: the fourth byte is not alpha when copied out.
    m_wrapper = SDL_CreateRGBSurfaceWithFormatFrom(m_pixels.get(), GetWidth(), GetHeight(), 32,
                                                   GetPitch(), SDL_PIXELFORMAT_RGB888);
    if (!m_wrapper) {
        log(0, "graphics: software back buffer cannot be shown: %s", SDL_GetError());
        return;
    }
    SDL_SetSurfaceBlendMode(m_wrapper, SDL_BLENDMODE_NONE);
}

void CSoftwareRenderer::Clear() {
    m_target = nullptr;
    CSurface::Clear();
}

void CSoftwareRenderer::Capture(ISurface* surface) {
    if (!surface || surface == this || !HasPixels()) return;
    if (surface->Init(GetWidth(), GetHeight(), PIXEL_24, 0)) return;
    surface->Lock();
    for (int y = 0; y < GetHeight(); ++y) {
        uint8_t* row = surface->GetLine(y);
        if (!row) break;
        std::memcpy(row, CSurface::GetLine(y), size_t(GetPitch()));
    }
    surface->Unlock();
}

void CSoftwareRenderer::PresentRect(const CRect& rect) {
    if (!m_window || !m_wrapper) return;
    const CRect clip = rect.Intersect(CRect::FromSize(0, 0, GetWidth(), GetHeight()));
    if (clip.IsEmpty()) return;
    SDL_Surface* screen = SDL_GetWindowSurface(m_window);
    if (!screen) {
        if (!m_presentFailed) log(0, "graphics: no window surface: %s", SDL_GetError());
        m_presentFailed = true;
        return;
    }
    SDL_Rect r{clip.GetLeft(), clip.GetTop(), clip.GetWidth(), clip.GetHeight()};
    SDL_Rect dst = r;
    if (SDL_BlitSurface(m_wrapper, &r, screen, &dst) != 0 ||
        SDL_UpdateWindowSurfaceRects(m_window, &dst, 1) != 0) {
        if (!m_presentFailed) log(0, "graphics: presenting the frame failed: %s", SDL_GetError());
        m_presentFailed = true;
    }
}

void CSoftwareRenderer::Present() {
    PresentRect(CRect::FromSize(0, 0, GetWidth(), GetHeight()));
}

}  // namespace vantrel
