#pragma once

#include <cstdint>

namespace vantrel {

// A process-wide count of changes to anything a frame shows: display objects
// made, changed or destroyed, layer trees restaged, surface pixels written
// (every writer brackets its writes with Lock, or uses Init, Fill or Clear).
// The stage compares it with the count after its last drawn frame and does
// not compose a frame in which nothing visible changed.
uint64_t SceneGeneration();
void MarkSceneChanged();

// While one of these lives on a thread, MarkSceneChanged calls of that thread
// count nothing: it writes surfaces that no frame shows yet (images decoded
// ahead of need), so no frame needs to be drawn again for them.
class CSceneChangesIgnored {
  public:
    CSceneChangesIgnored();
    ~CSceneChangesIgnored();
    CSceneChangesIgnored(const CSceneChangesIgnored&) = delete;
    CSceneChangesIgnored& operator=(const CSceneChangesIgnored&) = delete;

  private:
    bool m_previous;
};

// Called while drawing by content whose picture follows the clock by itself:
// a cell animation names the frame time (the tween clock, in ms) of its next
// cell, a playing movie the current time. The frame due first is drawn even
// if nothing else changed. TakeRedrawTime gives the earliest time asked for
// since the last call (kNoRedraw: none) and forgets it.
constexpr uint64_t kNoRedraw = ~uint64_t(0);
void ScheduleRedraw(uint64_t time);
uint64_t TakeRedrawTime();

}  // namespace vantrel
