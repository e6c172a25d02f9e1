#include "graphics/tween/tween_registry.h"

#include <climits>
#include <utility>
#include <vector>

namespace vantrel {

CTweenRegistry& CTweenRegistry::instance() {
    static CTweenRegistry registry;
    return registry;
}

CTweenRegistry::~CTweenRegistry() {
    destroyAll();
}

int CTweenRegistry::nextHandle() {
    // Handles count up; after the largest int they start again at 1, passing
    // over handles that are still in use.
    do {
        m_lastHandle = m_lastHandle == INT_MAX ? 1 : m_lastHandle + 1;
    } while (m_active.count(m_lastHandle) != 0 || m_pending.count(m_lastHandle) != 0);
    return m_lastHandle;
}

int CTweenRegistry::Register(std::unique_ptr<ITween> tween) {
    if (!tween) return 0;
    const int handle = nextHandle();
    (m_updating ? m_pending : m_active).emplace(handle, std::move(tween));
    return handle;
}

ITween* CTweenRegistry::Find(int handle) const {
    if (auto it = m_active.find(handle); it != m_active.end()) return it->second.get();
    if (auto it = m_pending.find(handle); it != m_pending.end()) return it->second.get();
    return nullptr;
}

bool CTweenRegistry::IsRunning(int handle) const {
    return Find(handle) != nullptr;
}

void CTweenRegistry::Stop(int handle) {
    if (ITween* tween = Find(handle)) tween->Stop();
}

void CTweenRegistry::Finish(int handle) {
    if (ITween* tween = Find(handle)) tween->Finish();
}

void CTweenRegistry::Update(TweenTime now) {
    if (m_updating) return;  // an update started from inside a tween
    m_time = now;
    m_updating = true;
    std::vector<int> finished;
    // The map does not change shape during the walk: new tweens go to the
    // pending map, and a finished tween is only reset here, so a lookup of its
    // handle from its own destructor or action finds nothing.
    for (auto& [handle, tween] : m_active) {
        if (tween && tween->Update(now)) {
            tween.reset();
            finished.push_back(handle);
        }
    }
    m_updating = false;
    for (int handle : finished) m_active.erase(handle);
    for (auto& [handle, tween] : m_pending) m_active.emplace(handle, std::move(tween));
    m_pending.clear();
    if (m_destroyRequested) {
        m_destroyRequested = false;
        destroyAll();
    }
}

void CTweenRegistry::DestroyAll() {
    if (!m_updating) {
        destroyAll();
        return;
    }
    for (auto* map : {&m_active, &m_pending}) {
        for (auto& [handle, tween] : *map) {
            if (tween) tween->Stop();
        }
    }
    m_destroyRequested = true;
}

void CTweenRegistry::destroyAll() {
    // A destructor may register another tween; it is caught by the next round.
    while (!m_active.empty() || !m_pending.empty()) {
        TweenMap active = std::move(m_active);
        TweenMap pending = std::move(m_pending);
        m_active.clear();
        m_pending.clear();
    }
}

int RegisterTween(std::unique_ptr<ITween> tween) {
    return CTweenRegistry::instance().Register(std::move(tween));
}
bool IsTweenRunning(int handle) {
    return CTweenRegistry::instance().IsRunning(handle);
}
ITween* FindTween(int handle) {
    return CTweenRegistry::instance().Find(handle);
}
void StopTween(int handle) {
    CTweenRegistry::instance().Stop(handle);
}
void FinishTween(int handle) {
    CTweenRegistry::instance().Finish(handle);
}
void UpdateTweens(TweenTime now) {
    CTweenRegistry::instance().Update(now);
}
void DestroyTweens() {
    CTweenRegistry::instance().DestroyAll();
}
TweenTime CurrentTweenTime() {
    return CTweenRegistry::instance().GetTime();
}

}  // namespace vantrel
