#pragma once

#include <functional>
#include <memory>
#include <string>

#include "graphics/layer/display_object.h"
#include "graphics/layer/layer.h"

namespace vantrel {

class CInput;
class ILayerFactory;
class ISurfaceManager;

// A slider drawn from two images: the background at (x, y) and a knob that
// the player drags along it (horizontal when made with a width, vertical
// with a height). The knob's place stands for a value from var_min to
// var_max: along the track (background size minus knob size) it lies at
// start + (value - var_min) * track / range; dragging reports
// var_min + (knob - start) * range / track to the slide handler. With the
// pointer over the background, a wheel step moves the value by a tenth of
// the range and the arrow keys by a twentieth (at least 1).
//
// The stage keeps sliders among its extra display roots and gives each the
// stage matrix every frame, so the pointer is mapped through the slider's
// own world matrix.
class CUISlider : public CDisplayObject {
  public:
    using SlideHandler = std::function<void(int)>;

    struct Settings {
        bool horizontal = true;
        int x = 0, y = 0;
        std::string background;
        std::string knob;
        int varMin = 0, varMax = 0, varNow = 0;
    };

    // Loads both images through `surfaces` (given back when the slider
    // goes). Null when an image does not load.
    static std::shared_ptr<CUISlider> create(const Settings& settings, ISurfaceManager& surfaces,
                                             ILayerFactory& layers, SlideHandler handler,
                                             CInput* input = nullptr);
    ~CUISlider() override;

    void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
    void Draw(const CMatrix2D& matrix, float opacity, int flags) override;

    bool horizontal() const { return m_horizontal; }
    int track() const { return m_track; }
    // The knob's position along the axis (game pixels) and the value it stands for.
    int knobPosition() const { return m_knob; }
    int value() const { return m_value; }
    bool dragging() const { return m_dragging; }

  private:
    CUISlider() = default;
    CInput& input() const;
    // Puts the knob where `value` (clamped to the range) lies.
    void placeKnob(int value);
    // The value steps by `delta` and the knob follows; the handler hears it.
    void step(int delta);

    bool m_horizontal = true;
    ISurfaceManager* m_surfaces = nullptr;
    CInput* m_input = nullptr;
    LayerPtr m_background;
    LayerPtr m_knobLayer;
    int m_start = 0;  // x (or y) of the background
    int m_track = 0;
    int m_knobSize = 0;
    int m_varMin = 0;
    int m_range = 0;
    int m_knob = 0;
    int m_value = 0;
    SlideHandler m_handler;
    bool m_dragging = false;
    int m_last = 0;
    bool m_hasLast = false;
};

}  // namespace vantrel
