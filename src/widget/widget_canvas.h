#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/layer/layer.h"
#include "graphics/surface.h"

namespace vantrel {

class CFontRenderer;

// A rectangle of a widget: left, top, width, height.
struct CWidgetRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// The picture of one engine-drawn widget: a 32-bit surface painted on the
// processor (rectangles and text from a font renderer) and shown by one
// image layer of the active back end.
class CWidgetCanvas {
  public:
    CWidgetCanvas(std::shared_ptr<ISurfaceFactory> surfaces,
                  const std::shared_ptr<ILayerFactory>& layers);

    // Starts painting a width x height picture, transparent. False when the
    // surface cannot be made (nothing is painted then).
    bool begin(int width, int height);
    // Ends painting: the layer shows the new picture.
    void end();

    // Colours are 0xAARRGGBB; shapes are clipped to the picture.
    void fill(int x, int y, int width, int height, uint32_t argb);
    void frame(int x, int y, int width, int height, uint32_t argb);
    // Draws `text` (in the font renderer's character set) with the top of its
    // cells at y, starting at x, inside `clip`. Returns the pen position after it.
    int text(CFontRenderer& fonts, int x, int y, const std::string& text, uint32_t rgb,
             const CWidgetRect& clip);

    // The layer that shows the picture (placed by the widget).
    const LayerPtr& layer() const { return m_layer; }
    int width() const { return m_width; }
    int height() const { return m_height; }

  private:
    void blend(int x, int y, uint32_t argb);

    std::shared_ptr<ISurfaceFactory> m_surfaces;
    LayerPtr m_layer;
    SurfacePtr m_surface;
    int m_width = 0, m_height = 0;
    bool m_painting = false;
};

// Pen advance of each character of `text` and the widths summed; characters
// step by the lead-byte rule of the font renderer's character set.
int measureText(CFontRenderer& fonts, const std::string& text);
// The byte length of the character starting at `at` (at least 1, never past the end).
size_t characterLength(const std::string& text, size_t at, int charset);

}  // namespace vantrel
