// The mouse side of an image layer: hit test, event handlers, the per-frame
// event pass and dragging.
#include <cmath>

#include "graphics/layer/layer.h"

namespace vantrel {

namespace {
bool validKind(int kind) {
    return kind >= 0 && kind < ILayer::kEventTypeCount;
}
}  // namespace

ILayer::EventHandler CLayer::GetEventHandler(int kind) const {
    return validKind(kind) ? m_handlers[kind] : EventHandler();
}

bool CLayer::IsEventEnabled(int kind) const {
    return validKind(kind) && m_enabled[kind];
}

void CLayer::SetEventHandler(int kind, EventHandler handler) {
    if (kind == EVENT_ROLLOUT) {
        SetRolloutHandler(std::move(handler));
        return;
    }
    if (validKind(kind)) m_handlers[kind] = std::move(handler);
}

void CLayer::SetRolloutHandler(EventHandler handler) {
    if (handler && !m_handlers[EVENT_ROLLOUT] && GetVisible() && !m_draggable) m_hover = HitTest();
    m_handlers[EVENT_ROLLOUT] = std::move(handler);
}

void CLayer::SetEventEnabled(int kind, bool enabled) {
    if (validKind(kind)) m_enabled[kind] = enabled;
}

void CLayer::SetVisible(bool value) {
    const bool shown = value && !GetVisible();
    CDisplayObject::SetVisible(value);
    if (shown && m_handlers[EVENT_ROLLOUT]) m_hover = HitTest();
}

ILayerInput* CLayer::Input() const {
    return m_input ? m_input.get() : GetLayerInput().get();
}

bool CLayer::Armed(int kind) const {
    return m_handlers[kind] && m_enabled[kind];
}

void CLayer::Fire(int kind) {
    if (!Armed(kind)) return;
    // The handler may replace itself; the call runs on a copy.
    EventHandler handler = m_handlers[kind];
    handler();
}

bool CLayer::HitTest() {
    ILayerInput* input = Input();
    if (!input) return false;
    float fx, fy;
    m_inverse.TransformPoint(float(input->GetMouseX()) + 0.5f, float(input->GetMouseY()) + 0.5f, fx,
                             fy);
    // Rounded down, so that the pixel left of or above the layer stays
    // outside it (truncation would fold -0.5 into column 0).
    if (!(std::isfinite(fx) && std::isfinite(fy))) return false;
    fx = std::floor(fx);
    fy = std::floor(fy);
    if (fx < 0.0f || fy < 0.0f || fx >= float(GetWidth()) || fy >= float(GetHeight())) return false;
    if (m_threshold <= 0 || !m_image) return true;
    const CRect clip = GetClip();
    const int x = int(fx) + clip.GetLeft();
    const int y = int(fy) + clip.GetTop();
    if (x < 0 || y < 0 || x >= m_image->GetWidth() || y >= m_image->GetHeight()) return false;
    // A read through GetPixel needs no Lock: locking would tell an OpenGL
    // image that its pixels changed and cost an upload every frame.
    uint32_t alpha;
    const uint32_t pixel = m_image->GetPixel(CPoint(x, y));
    switch (m_image->GetPixelBits()) {
        case ISurface::PIXEL_8:
            alpha = pixel & 0xFF;
            break;
        case ISurface::PIXEL_24:
            alpha = 255;  // the fourth byte of a colour-only image is not alpha
            break;
        default:
            alpha = pixel >> 24;
            break;
    }
    return int(alpha) >= m_threshold;
}

void CLayer::BeginDrag() {
    if (!m_draggable) return;
    Fire(EVENT_DRAGIN);
    ILayerInput* input = Input();
    m_dragMouse = input ? CPoint(input->GetMouseX(), input->GetMouseY()) : CPoint(0, 0);
    m_dragOrigin = CPoint(GetLeft(), GetTop());
}

void CLayer::ProcessEvents(const CMatrix2D&, float, int) {
    if (!m_draggable && !Armed(EVENT_CLICK) && !Armed(EVENT_ROLLOVER) && !Armed(EVENT_ROLLOUT))
        return;
    ILayerInput* input = Input();
    if (!input) return;
    const bool hit = HitTest();
    const bool pressed = input->IsLeftPressed();
    if (hit && !m_draggable && pressed) Fire(EVENT_CLICK);
    if (hit && !m_hover) Fire(EVENT_ROLLOVER);
    if (!hit && m_hover) Fire(EVENT_ROLLOUT);
    if (m_draggable) {
        if (IsDragging()) {
            const int left = m_dragOrigin.x + (input->GetMouseX() - m_dragMouse.x);
            const int top = m_dragOrigin.y + (input->GetMouseY() - m_dragMouse.y);
            if (left != GetLeft() || top != GetTop()) {
                SetLeft(left);
                SetTop(top);
                RefreshWorldMatrix();
            }
            if (!input->IsLeftDown()) {
                Fire(EVENT_DRAGOUT);
                m_dragMouse = m_dragOrigin = CPoint(-1, -1);
            } else {
                Fire(EVENT_DRAG);
            }
        } else if (hit && pressed) {
            BeginDrag();
        }
    }
    m_hover = hit;
}

}  // namespace vantrel
