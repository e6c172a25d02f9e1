#include "graphics/layer/animation_layer.h"

#include <utility>

#include "graphics/scene_generation.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

DisplayObjectPtr CAnimationLayer::Clone(bool copyState) {
    if (copyState) return std::make_shared<CAnimationLayer>(*this);
    return std::make_shared<CAnimationLayer>();
}

void CAnimationLayer::ResetCells(DisplayObjectPtr cell) {
    m_start = static_cast<uint32_t>(CurrentTweenTime());
    m_cells.clear();
    m_cells[0] = std::move(cell);
}

void CAnimationLayer::AddCell(DisplayObjectPtr cell, uint32_t time) {
    m_cells[time] = std::move(cell);
}

DisplayObjectPtr CAnimationLayer::CellAt(uint32_t now) {
    // Offsets wrap with the 32-bit millisecond clock.
    const uint32_t elapsed = now - m_start;
    uint32_t previous = 0;
    for (const auto& [key, cell] : m_cells) {
        if (key > elapsed) {
            auto shown = m_cells.find(previous);
            return shown == m_cells.end() ? nullptr : shown->second;
        }
        if (!cell) {
            // A marker at 0 would start over without end: nothing to show.
            if (key == 0) return nullptr;
            // Every marker passed starts the animation over from its offset;
            // whole loops are skipped at once (the keys before the marker
            // are all below it, so the walk would reach it again each time).
            m_start += elapsed / key * key;
            return CellAt(now);
        }
        previous = key;
    }
    return nullptr;
}

void CAnimationLayer::Draw(const CMatrix2D& matrix, float opacity, int) {
    const auto now = static_cast<uint32_t>(CurrentTweenTime());
    DisplayObjectPtr cell = CellAt(now);
    // While a later key lies ahead the picture changes with the clock alone,
    // next at that key's time.
    const uint32_t elapsed = now - m_start;
    if (auto next = m_cells.upper_bound(elapsed); next != m_cells.end())
        ScheduleRedraw(uint64_t(CurrentTweenTime()) + (next->first - elapsed));
    if (cell) cell->ProcessDraw(matrix, opacity);
}

LayerPtr MakeCachedCell(LayerPtr layer, ISurfaceManager* surfaces) {
    if (!layer || !surfaces) return layer;
    ILayer* cell = layer.get();
    return LayerPtr(cell, [layer, surfaces](ILayer*) mutable {
        const SurfacePtr image = layer->GetImage();
        const SurfacePtr mask = layer->GetMask();
        layer.reset();
        surfaces->Release(image);
        if (mask) surfaces->Release(mask);
    });
}

}  // namespace vantrel
