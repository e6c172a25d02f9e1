#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "graphics/tween/tween.h"

namespace vantrel {

// The tweens that run every frame, each under an integer handle (1, 2, 3 ...;
// 0 is never a handle). Tweens registered while an update runs wait in a
// pending map and take part from the next update on, so a completion action
// may start new tweens safely.
class CTweenRegistry {
  public:
    // The process-wide registry behind RegisterTween and the other functions below.
    static CTweenRegistry& instance();

    CTweenRegistry() = default;
    CTweenRegistry(const CTweenRegistry&) = delete;
    CTweenRegistry& operator=(const CTweenRegistry&) = delete;
    ~CTweenRegistry();

    // Takes ownership of the tween and returns its handle; 0 for a null tween.
    int Register(std::unique_ptr<ITween> tween);
    // True while the handle names a tween that has not been removed yet.
    bool IsRunning(int handle) const;
    // The tween of a handle, or null.
    ITween* Find(int handle) const;
    void Stop(int handle);
    void Finish(int handle);
    // Updates every tween in ascending handle order and removes the finished
    // ones, then lets the pending tweens join.
    void Update(TweenTime now);
    // Destroys every registered tween (at shutdown). During an update the
    // tweens are stopped at once and destroyed when the update ends.
    void DestroyAll();
    // Number of registered tweens, pending ones included.
    std::size_t GetCount() const { return m_active.size() + m_pending.size(); }
    // The time of the latest Update: the frame clock that cell animations
    // read as well, so that they keep step with the tweens.
    TweenTime GetTime() const { return m_time; }

  private:
    using TweenMap = std::map<int, std::unique_ptr<ITween>>;

    int nextHandle();
    void destroyAll();

    TweenMap m_active;
    TweenMap m_pending;
    bool m_updating = false;
    bool m_destroyRequested = false;
    int m_lastHandle = 0;
    TweenTime m_time = 0;
};

// The process-wide registry; called by the engine and the layer tags.
int RegisterTween(std::unique_ptr<ITween> tween);
bool IsTweenRunning(int handle);
ITween* FindTween(int handle);
void StopTween(int handle);
void FinishTween(int handle);
// Runs once per frame, before the scenario, with the frame's time.
void UpdateTweens(TweenTime now);
// Destroys every global tween still registered; part of the engine shutdown.
void DestroyTweens();
// The frame time of the latest UpdateTweens.
TweenTime CurrentTweenTime();

}  // namespace vantrel
