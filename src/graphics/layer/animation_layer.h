#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "graphics/layer/display_object.h"
#include "graphics/layer/layer.h"
#include "graphics/surface_manager_interface.h"

namespace vantrel {

// A cell animation: one of several cells (display objects) is shown at a
// time, chosen by the time elapsed since the animation started. Each cell is
// keyed by the time offset (ms) from which it shows; it shows until the next
// key. An empty cell is a loop marker: reaching its offset starts the
// animation over. Without a marker nothing shows from the last key on (the
// cell at the last key only marks where the animation ends).
//
// The clock is the frame time of the tween registry (CurrentTweenTime), so
// animations keep step with tweens.
class CAnimationLayer : public CDisplayObject {
  public:
    using CellMap = std::map<uint32_t, DisplayObjectPtr>;

    CAnimationLayer() = default;
    CAnimationLayer(const CAnimationLayer&) = default;
    ~CAnimationLayer() override = default;

    // A copy shares the cells (they are not changed once added) and the
    // start time.
    DisplayObjectPtr Clone(bool copyState) override;
    // Draws the cell due now with this object's world matrix and opacity.
    void Draw(const CMatrix2D& matrix, float opacity, int flags) override;

    // Starts over now with `cell` as the only cell, at offset 0.
    virtual void ResetCells(DisplayObjectPtr cell);
    // Puts `cell` at `time`, replacing a cell already there; null adds a
    // loop marker.
    virtual void AddCell(DisplayObjectPtr cell, uint32_t time);
    virtual const CellMap& GetCells() const { return m_cells; }

    uint32_t GetStartTime() const { return m_start; }
    // The cell to show at the frame time `now`, or null. A loop marker that
    // has been passed moves the start time on by whole loops.
    DisplayObjectPtr CellAt(uint32_t now);

  private:
    CellMap m_cells;
    uint32_t m_start = 0;
};

// `layer` as a cell that gives its image and mask back to `surfaces` when
// the last page holding it lets it go (cells are shared between the pages
// of an animation and may be replaced by later cells).
LayerPtr MakeCachedCell(LayerPtr layer, ISurfaceManager* surfaces);

}  // namespace vantrel
