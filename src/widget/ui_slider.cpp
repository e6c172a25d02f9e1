/*
 * Builds a slider from two surfaces and two layers, then maps knob position and value both ways.
 * placeKnob turns a value into a position for create and step, and a drag in ProcessEvents turns a
 * position back into a value. ProcessEvents reads the pointer through the inverse world matrix and
 * starts a drag only on a press over the knob. The drag follows the pointer while the left button
 * stays down; with the button up, the wheel and arrow keys act over the background. The destructor
 * gives back the images the two layers hold.
 */
#include "widget/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "graphics/surface_manager_interface.h"
#include "input/input.h"
#include "platform/virtual_key.h"

namespace vantrel {

std::shared_ptr<CUISlider> CUISlider::create(const Settings& s, ISurfaceManager& surfaces,
                                             ILayerFactory& layers, SlideHandler handler,
                                             CInput* input) {
    // Each step runs only if the one before succeeded, so after the first failure the later
    // resources stay null.
    SurfacePtr background = surfaces.Acquire(s.background);
    SurfacePtr knob = background ? surfaces.Acquire(s.knob) : nullptr;
    LayerPtr backgroundLayer = knob ? layers.Create() : nullptr;
    LayerPtr knobLayer = backgroundLayer ? layers.Create() : nullptr;
    if (!knobLayer) {
        surfaces.Release(knob);
        surfaces.Release(background);
        return nullptr;
    }
    std::shared_ptr<CUISlider> slider(new CUISlider());
    slider->m_horizontal = s.horizontal;
    slider->m_surfaces = &surfaces;
    slider->m_input = input;
    slider->m_handler = std::move(handler);
    backgroundLayer->SetImage(background);
    knobLayer->SetImage(knob);
    backgroundLayer->SetLeft(s.x);
    backgroundLayer->SetTop(s.y);
    slider->m_background = backgroundLayer;
    slider->m_knobLayer = knobLayer;
    slider->m_start = s.horizontal ? s.x : s.y;
    slider->m_knobSize = s.horizontal ? knob->GetWidth() : knob->GetHeight();
    const int size = s.horizontal ? background->GetWidth() : background->GetHeight();
    // A knob larger than its background has no room to move.
    slider->m_track = std::max(size - slider->m_knobSize, 0);
    slider->m_varMin = s.varMin;
    // m_range is negative when varMax is below varMin, and every formula keeps its sign. varMin
    // still sits at the start and varMax at start + track.
    slider->m_range = s.varMax - s.varMin;
    // Across the axis the knob lines up with the background.
    if (s.horizontal)
        knobLayer->SetTop(s.y);
    else
        knobLayer->SetLeft(s.x);
    slider->placeKnob(s.varNow);
    return slider;
}

CUISlider::~CUISlider() {
    if (!m_surfaces) return;
    if (m_knobLayer) m_surfaces->Release(m_knobLayer->GetImage());
    if (m_background) m_surfaces->Release(m_background->GetImage());
}

CInput& CUISlider::input() const {
    return m_input ? *m_input : CInput::instance();
}

void CUISlider::placeKnob(int value) {
    const int low = std::min(m_varMin, m_varMin + m_range);
    const int high = std::max(m_varMin, m_varMin + m_range);
    m_value = std::clamp(value, low, high);
    // An empty range or track leaves the knob at the start.
    m_knob = m_start;
    if (m_range != 0 && m_track > 0)
        m_knob = m_start + int(int64_t(m_value - m_varMin) * m_track / m_range);
    if (m_horizontal)
        m_knobLayer->SetLeft(m_knob);
    else
        m_knobLayer->SetTop(m_knob);
}

void CUISlider::step(int delta) {
    const int before = m_value;
    placeKnob(m_value + delta);
    // A step that clamping holds at the end of the range leaves the value unchanged and calls no
    // handler.
    if (m_value != before && m_handler) m_handler(m_value);
}

void CUISlider::ProcessEvents(const CMatrix2D&, float, int) {
    CInput& in = input();
    // The pointer in the slider's own coordinates (pixel centres).
    float lx = 0, ly = 0;
    // The half-pixel offset maps the pixel centre, and the floor below gives the integer pixel
    // under the pointer.
    GetWorldMatrix().Inversed().TransformPoint(float(in.clientMouseX()) + 0.5f,
                                               float(in.clientMouseY()) + 0.5f, lx, ly);
    const int px = int(std::floor(lx)), py = int(std::floor(ly));

    if (in.down(VK_LBUTTON)) {
        const int along = m_horizontal ? px : py;
        if (!m_dragging) {
            const int across = m_horizontal ? py : px;
            const int acrossStart = m_horizontal ? m_knobLayer->GetTop() : m_knobLayer->GetLeft();
            const int acrossSize =
                m_horizontal ? m_knobLayer->GetHeight() : m_knobLayer->GetWidth();
            // A drag begins only when the press lands inside the knob's rectangle. A press
            // elsewhere does nothing, and it also suppresses the wheel and keys until release
            // because of the return below.
            if (along >= m_knob && along < m_knob + m_knobSize && across >= acrossStart &&
                across < acrossStart + acrossSize) {
                m_dragging = true;
                m_hasLast = false;
            }
        }
        if (m_dragging) {
            // Centres the knob under the pointer, so with knob size 20 and the pointer at 110 the
            // knob goes to 100. The same position twice in a row returns early, so a still pointer
            // does not call the handler every frame.
            const int p = along - m_knobSize / 2;
            if (m_hasLast && p == m_last) return;
            m_last = p;
            m_hasLast = true;
            m_knob = std::clamp(p, m_start, m_start + m_track);
            if (m_horizontal)
                m_knobLayer->SetLeft(m_knob);
            else
                m_knobLayer->SetTop(m_knob);
            // This is the inverse of placeKnob: start 100, track 200, range 100 and knob 150 give
            // varMin + 50*100/200 = varMin + 25.
            m_value = m_track > 0 ? m_varMin + int(int64_t(m_knob - m_start) * m_range / m_track)
                                  : m_varMin;
            if (m_handler) m_handler(m_value);
        }
        return;
    }
    // Releasing the button ends any drag, so the next press has to hit the knob again.
    m_dragging = false;

    // Wheel and arrow keys over the background.
    const bool over = px >= m_background->GetLeft() && py >= m_background->GetTop() &&
                      px < m_background->GetLeft() + m_background->GetWidth() &&
                      py < m_background->GetTop() + m_background->GetHeight();
    if (!over || m_range == 0) return;
    const int span = std::abs(m_range);
    const int sign = m_range > 0 ? 1 : -1;
    // A range of 100 gives a wheel step of 10 and a key step of 5. A range of -7 gives span 7, and
    // both steps become max(0, 1) * -1 = -1.
    const int wheelStep = std::max(span / 10, 1) * sign;
    const int keyStep = std::max(span / 20, 1) * sign;
    if (in.decide(CInput::kWheelUp)) step(wheelStep);
    if (in.decide(CInput::kWheelDown)) step(-wheelStep);
    if (in.push(VK_RIGHT) || in.push(VK_UP)) step(keyStep);
    if (in.push(VK_LEFT) || in.push(VK_DOWN)) step(-keyStep);
}

void CUISlider::Draw(const CMatrix2D& matrix, float opacity, int) {
    (void)matrix;
    const float alpha = opacity;
    // Both layers are drawn with the slider's own world matrix rather than the passed one; the
    // background goes first so the knob lies over it.
    m_background->ProcessDraw(GetWorldMatrix(), alpha);
    m_knobLayer->ProcessDraw(GetWorldMatrix(), alpha);
}

}  // namespace vantrel
