#pragma once

#include <cstdint>
#include <memory>

#include "base/clock.h"
#include "base/fps.h"

namespace vantrel {

// Runs the message loop: messages first; when none is waiting, the frame
// limiter waits, then one frame is updated and (unless it is late) drawn.
class CGameApplication {
  public:
    CGameApplication();
    virtual ~CGameApplication();

    virtual void destroy();
    // Runs until the quit message; returns its exit code.
    virtual int run();
    virtual void update() = 0;
    virtual void draw() = 0;

    CFps& fps() { return m_fps; }

    // Runs on the virtual clock of headless runs: frame n at a fixed start
    // time plus n frame periods; the limiter never sleeps.
    void useVirtualClock();
    CVirtualClock* virtualClock() { return m_virtualClock.get(); }

    // Ends the run after `frames` frames (0: no limit) through frameLimitReached().
    void setFrameLimit(uint64_t frames) { m_frameLimit = frames; }
    uint64_t framesRun() const { return m_frames; }

  protected:
    // Called once after the last allowed frame; ends the loop by default.
    virtual void frameLimitReached();
    // Called after every frame, drawn or late, with its number (1 = the first).
    virtual void frameDone(uint64_t) {}
    // True for a frame that is drawn even when it is late, because its
    // picture is written out afterwards (frame number as for frameDone).
    virtual bool mustDraw(uint64_t) { return false; }

    CFps m_fps;
    std::unique_ptr<CVirtualClock> m_virtualClock;
    uint64_t m_frameLimit = 0;
    uint64_t m_frames = 0;
};

}  // namespace vantrel
