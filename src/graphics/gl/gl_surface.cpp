/*
 * Keeps the OpenGL side of surfaces. An ordinary surface holds its pixels in memory, and Texture()
 * re-uploads them lazily when m_dirty was set by write access through Lock, GetLine, Fill, Clear,
 * Init or Adopt. A render-target surface owns a texture attached to a framebuffer, which
 * ClearTarget clears with GL. Before a texture is replaced, deleted or cleared, flushPending asks
 * the renderer sharing the context to draw the collected quads that use it, so queued drawing sees
 * the old contents.
 */
#include "graphics/gl/gl_surface.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "debug/log.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/scene_generation.h"

namespace vantrel {

CGlContext::~CGlContext() {
    // The SDL context lives as long as the last renderer or surface holding this shared object.
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

CGlSurface::CGlSurface(std::shared_ptr<CGlContext> context) : m_context(std::move(context)) {}

CGlSurface::~CGlSurface() {
    Release();
}

void CGlSurface::flushPending() {
    // Flushes only while the renderer is still attached (Shutdown detaches it) and the surface
    // owns a texture or framebuffer.
    if (m_context && m_context->renderer && (m_texture || m_framebuffer))
        m_context->renderer->FlushBatchFor(m_texture, m_framebuffer);
}

void CGlSurface::Release() {
    // Without a live context no GL call is made and the ids are left as they are.
    if (!m_context || !m_context->context) return;
    // Quads waiting to be drawn may read this texture or draw into it.
    flushPending();
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture) glDeleteTextures(1, &m_texture);
    m_framebuffer = 0;
    m_texture = 0;
    m_textureWidth = 0;
    m_textureHeight = 0;
    // A size of 0 and format -1 make the next Texture() allocate fresh storage instead of
    // sub-uploading.
    m_texturePixelBits = -1;
}

bool CGlSurface::Init(int width, int height, int pixelBits, unsigned flags) {
    MarkSceneChanged();
    Release();
    m_dirty = true;
    // A surface that is not a target is a memory surface; m_dirty makes Texture() upload it on
    // first use.
    if (!(flags & FLAG_RENDER_TARGET)) return CSurface::Init(width, height, pixelBits, flags);

    m_pixels.reset();
    // The size stays 0 until the target is built, so a failed target reports no size.
    m_width = 0;
    m_height = 0;
    m_pixelBits = pixelBits;
    m_flags = flags;
    // True means failure, as for every Init here.
    if (pixelBits != PIXEL_8 && pixelBits != PIXEL_24 && pixelBits != PIXEL_32) return true;
    if (width <= 0 || height <= 0 || !m_context || !m_context->context) return true;
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // 8-bit targets get a single red channel; the others get RGBA8. No data is given, only
    // storage.
    const bool grey = pixelBits == PIXEL_8;
    glTexImage2D(GL_TEXTURE_2D, 0, grey ? GL_R8 : GL_RGBA8, width, height, 0,
                 grey ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint previous = 0;
    // The previous binding is saved so that making a target leaves the renderer's current
    // framebuffer bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Storage made without data has undefined contents, so a complete target starts out
        // transparent black.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (!complete || glGetError() != GL_NO_ERROR) {
        log(1, "graphics: render target %dx%d could not be made", width, height);
        // Release deletes both the texture and the framebuffer and zeroes their ids.
        Release();
        return true;
    }
    m_width = width;
    m_height = height;
    m_dirty = false;
    return false;
}

void CGlSurface::Adopt(CSurface& from) {
    // The old texture goes because the adopted pixels may have another size or format; m_dirty
    // uploads them.
    Release();
    m_dirty = true;
    CSurface::Adopt(from);
}

uint8_t* CGlSurface::GetLine(int y) {
    if (IsRenderTarget()) return nullptr;
    // The caller may write through the returned row, so the texture is marked for upload.
    m_dirty = true;
    return CSurface::GetLine(y);
}

uint32_t CGlSurface::GetPixel(const IPoint& point) const {
    // A render target's pixels cannot be read here; a fixed all-ones value is returned.
    if (IsRenderTarget()) return 0xFFFFFFFFu;
    return CSurface::GetPixel(point);
}

void CGlSurface::ClearTarget(uint32_t value) {
    MarkSceneChanged();
    if (!m_framebuffer) return;
    // Quads collected before the clear must be drawn first, or they would land on top of the
    // cleared result.
    flushPending();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Example: 0x80FF0000 clears to red 1.0, green 0, blue 0 and alpha 128/255. An 8-bit target
    // takes only the low byte, into its red channel.
    if (m_pixelBits == PIXEL_8) {
        glClearColor(float(value & 0xFF) / 255.0f, 0, 0, 0);
    } else {
        glClearColor(float((value >> 16) & 0xFF) / 255.0f, float((value >> 8) & 0xFF) / 255.0f,
                     float(value & 0xFF) / 255.0f, float(value >> 24) / 255.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    // Restores the binding the renderer had.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

void CGlSurface::Fill(uint32_t value) {
    if (!IsRenderTarget()) {
        CSurface::Fill(value);
        m_dirty = true;
        return;
    }
    if (!m_framebuffer) return;
    // Unlike Clear, Fill leaves this surface as the renderer's current target afterwards.
    if (m_context && m_context->renderer) m_context->renderer->SetRenderTarget(this);
    ClearTarget(value);
}

void CGlSurface::Clear() {
    if (!IsRenderTarget()) {
        CSurface::Clear();
        m_dirty = true;
        return;
    }
    // Clears to 0 without changing the renderer's target.
    ClearTarget(0);
}

unsigned CGlSurface::Texture() {
    // A render target's texture holds what was drawn into it and is never uploaded.
    if (IsRenderTarget()) return m_texture;
    if (!m_pixels || !m_context || !m_context->context) return 0;
    if (!m_texture) {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A new texture has no storage yet, so it must be uploaded.
        m_dirty = true;
    }
    if (m_dirty) {
        // Quads already collected must draw with the pixels they saw.
        flushPending();
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // Alignment 1 and row length 0 make GL read the rows as m_width pixels packed back to
        // back.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        const bool grey = m_pixelBits == PIXEL_8;
        const GLenum format = grey ? GL_RED : GL_BGRA;
        if (m_textureWidth == m_width && m_textureHeight == m_height &&
            m_texturePixelBits == m_pixelBits) {
            // Same size and format: new pixels into the texture it has.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, format, GL_UNSIGNED_BYTE,
                            m_pixels.get());
        } else {
            // Storage size is 0 after creation, Init or Adopt, so the first upload comes here.
            // Example: a 64x64 surface allocates once, and later edits at the same size and format
            // take the sub-upload above.
            glTexImage2D(GL_TEXTURE_2D, 0, grey ? GL_R8 : GL_RGBA8, m_width, m_height, 0, format,
                         GL_UNSIGNED_BYTE, m_pixels.get());
            m_textureWidth = m_width;
            m_textureHeight = m_height;
            m_texturePixelBits = m_pixelBits;
        }
        // Restores the default alignment of 4 for other pixel transfers.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        m_dirty = false;
    }
    return m_texture;
}

}  // namespace vantrel
