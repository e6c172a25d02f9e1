/*
 * Keeps every image a layer shows under its name, with a count of users per surface and a reverse
 * map from surface to name. The last Release either moves the image into `m_cached`, appending its
 * name to `m_queue` (oldest at the front), or frees it when the total is over budget. `m_total`
 * adds the byte size recorded in `m_bytes` for each held surface, in use or cached, and is lowered
 * only when a surface is let go. Acquire trims the oldest cached images before a load and takes a
 * picture from the predictor, when one is set, in place of loading the file.
 */
#include "graphics/stage/surface_manager.h"

#include <algorithm>
#include <cstdio>

#include "debug/log.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/stage/image_predictor.h"

namespace vantrel {

namespace {
// Bytes are shown in megabytes of 1048576 bytes: 3145728 bytes with head "Active" gives
// "Active(3.000000MB): " followed by the names.
std::string Statistics(const char* head, int64_t bytes, const std::string& names) {
    char figure[96];
    std::snprintf(figure, sizeof figure, "%s(%fMB): ", head, double(bytes) / 1024.0 / 1024.0);
    return figure + names;
}
}  // namespace

CSurfaceManager::CSurfaceManager(std::shared_ptr<ISurfaceFactory> factory,
                                 std::shared_ptr<CGraphicLoaders> loaders, int64_t budget)
    : m_factory(std::move(factory)), m_loaders(std::move(loaders)), m_budget(budget) {}

SurfacePtr CSurfaceManager::Acquire(const std::string& name) {
    if (auto it = m_active.find(name); it != m_active.end()) {
        ++m_useCounts[it->second.get()];
        return it->second;
    }
    // A cached image comes back with one user; its bytes never left `m_total`, so the total stays
    // as it is.
    if (auto it = m_cached.find(name); it != m_cached.end()) {
        SurfacePtr surface = std::move(it->second);
        m_cached.erase(it);
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), name));
        m_active[name] = surface;
        m_names[surface.get()] = name;
        m_useCounts[surface.get()] = 1;
        return surface;
    }
    // Room is made only from cached images; the new image's bytes are added afterwards, even when
    // that puts the total over budget.
    Trim();
    SurfacePtr surface = m_predictor ? m_predictor->Take(name) : nullptr;
    if (!surface) {
        if (!m_factory || !m_loaders) return nullptr;
        surface = m_factory->Create();
        // A failed load records nothing and returns empty.
        if (!surface || m_loaders->LoadFile(surface.get(), name)) return nullptr;
    }
    m_active[name] = surface;
    m_names[surface.get()] = name;
    m_useCounts[surface.get()] = 1;
    const int64_t bytes = int64_t(surface->GetByteSize());
    m_bytes[surface.get()] = bytes;
    m_total += bytes;
    return surface;
}

void CSurfaceManager::Release(const SurfacePtr& surface) {
    if (!surface) return;
    auto count = m_useCounts.find(surface.get());
    if (count == m_useCounts.end()) return;
    // Other users still hold it, so it stays active.
    if (--count->second > 0) return;
    m_useCounts.erase(count);
    auto nameIt = m_names.find(surface.get());
    std::string name = std::move(nameIt->second);
    m_names.erase(nameIt);
    auto active = m_active.find(name);
    SurfacePtr held = std::move(active->second);
    m_active.erase(active);
    // `m_total` still includes this surface here; with budget 100 MB and total 120 MB the image is
    // freed and the total drops by its size, while a total equal to the budget still caches it.
    if (m_budget < m_total) {
        // Freed with its last holder.
        m_total -= TakeBytes(held);
        return;
    }
    m_cached[name] = std::move(held);
    // Appending at the back keeps the front as the oldest cached image, the one Trim and
    // ClearCache drop first.
    m_queue.push_back(std::move(name));
}

void CSurfaceManager::DropCached(const std::string& name) {
    auto it = m_cached.find(name);
    if (it == m_cached.end()) return;
    m_total -= TakeBytes(it->second);
    m_cached.erase(it);
    // The name is removed from the queue as well, so `m_queue` and `m_cached` always hold the same
    // names.
    m_queue.erase(std::find(m_queue.begin(), m_queue.end(), name));
}

int64_t CSurfaceManager::TakeBytes(const SurfacePtr& surface) {
    auto it = m_bytes.find(surface.get());
    const int64_t bytes = it->second;
    m_bytes.erase(it);
    return bytes;
}

void CSurfaceManager::Trim() {
    while (m_budget < m_total && !m_queue.empty()) DropCached(m_queue.front());
}

void CSurfaceManager::Discard(const std::string& name) {
    DropCached(name);
}

void CSurfaceManager::ClearCache() {
    while (!m_queue.empty()) DropCached(m_queue.front());
}

int CSurfaceManager::UseCount(const SurfacePtr& surface) const {
    auto it = m_useCounts.find(surface.get());
    return it == m_useCounts.end() ? 0 : it->second;
}

std::string CSurfaceManager::ActiveStatistics() const {
    int64_t bytes = 0;
    std::string names;
    for (const auto& [name, surface] : m_active) {
        bytes += m_bytes.at(surface.get());
        names += name + ", ";
    }
    return Statistics("Active", bytes, names);
}

std::string CSurfaceManager::CacheStatistics() const {
    int64_t bytes = 0;
    std::string names;
    for (const std::string& name : m_queue) {
        // Walks the queue, not the map, so cached names come out oldest first.
        bytes += m_bytes.at(m_cached.at(name).get());
        names += name + ", ";
    }
    return Statistics("Cache ", bytes, names);
}

void CSurfaceManager::LogStatistics() const {
    log(3, "%s", ActiveStatistics().c_str());
    log(3, "%s", CacheStatistics().c_str());
}

}  // namespace vantrel
