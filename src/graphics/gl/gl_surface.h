#pragma once

#include <memory>

#include "graphics/gl/gl_context.h"
#include "graphics/memory_surface.h"

namespace vantrel {

// Surface of the OpenGL back end. An ordinary surface keeps its pixels in
// memory and mirrors them into a texture, uploaded before the next draw
// after any write access. A render-target surface (Init flag
// FLAG_RENDER_TARGET) is a framebuffer texture: its pixels are not
// CPU-addressable, GetLine gives null, and Fill makes it the renderer's
// current target and clears it there.
class CGlSurface : public CSurface {
  public:
    explicit CGlSurface(std::shared_ptr<CGlContext> context);
    ~CGlSurface() override;

    bool Init(int width, int height, int pixelBits, unsigned flags) override;
    // Takes over the pixels of a plain surface; the texture follows before
    // the next draw.
    void Adopt(CSurface& from) override;
    void Lock() override {
        m_dirty = true;
        CSurface::Lock();
    }
    using CSurface::GetLine;
    uint8_t* GetLine(int y) override;
    uint32_t GetPixel(const IPoint& point) const override;
    void Fill(uint32_t value) override;
    void Clear() override;

    // Texture size (the surface size: the back end has no power-of-two limit).
    int GetTextureWidth() const { return m_width; }
    int GetTextureHeight() const { return m_height; }

    bool IsRenderTarget() const { return (m_flags & FLAG_RENDER_TARGET) != 0; }
    // The texture, brought up to date with the pixels; 0 when there is none.
    unsigned Texture();
    // Framebuffer of a render-target surface, else 0.
    unsigned Framebuffer() const { return m_framebuffer; }
    // Clears a render-target surface to a B, G, R, A value.
    void ClearTarget(uint32_t value);

  private:
    void Release();
    // Draws the quads the renderer has collected when one of them reads this
    // surface's texture or draws into it.
    void flushPending();

    std::shared_ptr<CGlContext> m_context;
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    bool m_dirty = true;
    // Size and format of the texture's storage (0 before the first upload).
    int m_textureWidth = 0, m_textureHeight = 0, m_texturePixelBits = -1;
};

}  // namespace vantrel
