/*
 * Paints into a 32-bit surface that one layer shows. begin makes a new surface when the size
 * changes, then locks and clears it. fill, frame and text write pixels only between begin and end,
 * and end unlocks the surface and sets it on the layer again. text splits the string into
 * characters with characterLength, renders each glyph through the font renderer and blends its
 * pixels over the canvas inside a clip. measureText advances by the same rules without drawing, so
 * both agree on widths.
 */
#include "widget/widget_canvas.h"

#include <algorithm>

#include "base/charset.h"
#include "text/font_renderer.h"

namespace vantrel {

CWidgetCanvas::CWidgetCanvas(std::shared_ptr<ISurfaceFactory> surfaces,
                             const std::shared_ptr<ILayerFactory>& layers)
    : m_surfaces(std::move(surfaces)), m_layer(layers ? layers->Create() : nullptr) {}

bool CWidgetCanvas::begin(int width, int height) {
    if (!m_surfaces || !m_layer || width <= 0 || height <= 0) return false;
    if (!m_surface || width != m_width || height != m_height) {
        // A new surface each time the size changes: the layer's prepared
        // copies of the old one go with it.
        auto surface = m_surfaces->Create();
        // A nonzero Init result counts as failure and keeps the previous surface and size.
        if (!surface || surface->Init(width, height, ISurface::PIXEL_32, 0)) return false;
        m_surface = surface;
        m_width = width;
        m_height = height;
    }
    m_surface->Lock();
    // Every paint starts from cleared pixels, so the painter must redraw the whole field each
    // time.
    m_surface->Clear();
    m_painting = true;
    return true;
}

void CWidgetCanvas::end() {
    if (!m_painting) return;
    m_surface->Unlock();
    m_painting = false;
    // Setting the same surface again tells the layer its pixels changed.
    m_layer->SetImage(nullptr);
    m_layer->SetImage(m_surface);
}

void CWidgetCanvas::fill(int x, int y, int width, int height, uint32_t argb) {
    if (!m_painting) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The rectangle is cut to the canvas, and a zero or negative width or height leaves no pixels
    // to fill.
    const int x1 = std::min(x + width, m_width), y1 = std::min(y + height, m_height);
    for (int row = y0; row < y1; ++row) {
        uint8_t* p = m_surface->GetLine(row) + x0 * 4;
        for (int col = x0; col < x1; ++col, p += 4) {
            // The pixel is stored low byte first: blue, green, red, then alpha.
            p[0] = uint8_t(argb);
            p[1] = uint8_t(argb >> 8);
            p[2] = uint8_t(argb >> 16);
            p[3] = uint8_t(argb >> 24);
        }
    }
}

void CWidgetCanvas::frame(int x, int y, int width, int height, uint32_t argb) {
    fill(x, y, width, 1, argb);
    // The bottom and right edges sit at height-1 and width-1, so a width or height of 1 makes
    // opposite edges overlap.
    fill(x, y + height - 1, width, 1, argb);
    fill(x, y, 1, height, argb);
    fill(x + width - 1, y, 1, height, argb);
}

void CWidgetCanvas::blend(int x, int y, uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 0) return;
    uint8_t* p = m_surface->GetLine(y) + x * 4;
    const uint32_t da = p[3];
    // "Over" with straight alpha: the canvas under the text is opaque almost
    // everywhere, where this is the usual blend.
    const uint32_t oa = a + da * (255 - a) / 255;
    // Only reachable when both alphas are zero, and it avoids dividing by zero below.
    if (oa == 0) return;
    for (int c = 0; c < 3; ++c) {
        const uint32_t sc = (argb >> (8 * c)) & 0xFF;
        p[c] = uint8_t((sc * a + p[c] * da * (255 - a) / 255) / oa);
    }
    p[3] = uint8_t(oa);
}

int CWidgetCanvas::text(CFontRenderer& fonts, int x, int y, const std::string& text, uint32_t rgb,
                        const CWidgetRect& clip) {
    const int charset = fonts.getCharset();
    const int left = std::max(clip.x, 0), top = std::max(clip.y, 0);
    const int right = std::min(clip.x + clip.width, m_width);
    const int bottom = std::min(clip.y + clip.height, m_height);
    for (size_t at = 0; at < text.size();) {
        const size_t length = characterLength(text, at, charset);
        const std::string one = text.substr(at, length);
        at += length;
        auto cell = fonts.renderGlyph(fonts.getCharCode(one.c_str()), rgb, 0, 0);
        if (cell.empty()) {
            // A character without a glyph advances by half the font size, the same width
            // measureText counts.
            x += fonts.getSize() / 2;
            continue;
        }
        // A glyph fully outside the clip horizontally is not drawn but still advances x. The
        // return value is the pen position after the last character.
        if (m_painting && x < right && x + cell.width > left) {
            for (int row = 0; row < cell.height; ++row) {
                const int ty = y + row;
                if (ty < top || ty >= bottom) continue;
                const uint8_t* src = cell.surface->GetLine(cell.y + row);
                if (!src) break;
                src += cell.x * 4;
                for (int col = 0; col < cell.width; ++col, src += 4) {
                    const int tx = x + col;
                    if (tx < left || tx >= right) continue;
                    blend(tx, ty,
                          uint32_t(src[3]) << 24 | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 |
                              src[0]);
                }
            }
        }
        x += cell.width;
    }
    return x;
}

int measureText(CFontRenderer& fonts, const std::string& text) {
    const int charset = fonts.getCharset();
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t length = characterLength(text, at, charset);
        const std::string one = text.substr(at, length);
        at += length;
        auto cell = fonts.renderGlyph(fonts.getCharCode(one.c_str()), 0, 0, 0);
        width += cell.empty() ? fonts.getSize() / 2 : cell.width;
    }
    return width;
}

size_t characterLength(const std::string& text, size_t at, int charset) {
    // The lead byte adds its extra byte count. The cap at the remaining bytes stops a cut-off
    // character from reaching past the end; `at` must be below text.size().
    const size_t length = 1 + size_t(leadByteLength(static_cast<unsigned char>(text[at]), charset));
    return std::min(length, text.size() - at);
}

}  // namespace vantrel
