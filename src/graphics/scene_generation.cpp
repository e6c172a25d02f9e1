/*
 * Keeps two process-wide atomics, the scene change counter and the earliest requested redraw time,
 * plus a per-thread flag that mutes MarkSceneChanged.
 */
#include "graphics/scene_generation.h"

#include <atomic>

namespace vantrel {

namespace {
// Atomic: surfaces may be written by a decoding thread.
std::atomic<uint64_t> g_generation{1};
// kNoRedraw means no redraw is pending.
std::atomic<uint64_t> g_redraw{kNoRedraw};
thread_local bool t_ignored = false;
}  // namespace

// Saving the previous flag lets nested guards restore it in the right order.
CSceneChangesIgnored::CSceneChangesIgnored() : m_previous(t_ignored) {
    t_ignored = true;
}

CSceneChangesIgnored::~CSceneChangesIgnored() {
    t_ignored = m_previous;
}

uint64_t SceneGeneration() {
    return g_generation.load(std::memory_order_relaxed);
}

void MarkSceneChanged() {
    if (t_ignored) return;
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

void ScheduleRedraw(uint64_t time) {
    uint64_t current = g_redraw.load(std::memory_order_relaxed);
    // A compare-and-swap loop keeps the minimum, and a failed exchange reloads current: with 500
    // stored, 300 replaces it, while 700 leaves 500.
    while (time < current &&
           !g_redraw.compare_exchange_weak(current, time, std::memory_order_relaxed)) {
    }
}

uint64_t TakeRedrawTime() {
    // Reading and resetting in one exchange loses no request made concurrently.
    return g_redraw.exchange(kNoRedraw, std::memory_order_relaxed);
}

}  // namespace vantrel
