#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "graphics/surface.h"
#include "graphics/surface_manager_interface.h"

namespace vantrel {

class CGraphicLoaders;
class CImagePredictor;

// Named-image cache. Every image a layer shows is acquired here by name and
// released when the layer lets it go; images in use are shared, and released
// ones stay cached while the byte budget allows, the oldest evicted first.
class CSurfaceManager : public ISurfaceManager {
  public:
    CSurfaceManager(std::shared_ptr<ISurfaceFactory> factory,
                    std::shared_ptr<CGraphicLoaders> loaders, int64_t budget);

    // The image `name`: shared when in use, taken back from the cache, or
    // loaded (after trimming the cache). Empty when it does not load. A
    // picture the predictor decoded ahead of need stands in for the load.
    SurfacePtr Acquire(const std::string& name) override;
    // One user less. The last release caches the image, or lets it go when
    // the budget is exceeded. Surfaces the manager does not hold are ignored.
    void Release(const SurfacePtr& surface) override;
    // Drops the oldest cached images while the total exceeds the budget.
    void Trim();
    // Drops the cached image `name` (an image in use stays).
    void Discard(const std::string& name);
    // Drops every cached image.
    void ClearCache();

    // "Active(%fMB): " / "Cache (%fMB): " lines: the megabytes held and the
    // names, each followed by ", ". Active names in name order, cached ones
    // oldest first.
    std::string ActiveStatistics() const;
    std::string CacheStatistics() const;
    // Writes both lines to the log at level 3.
    void LogStatistics() const;

    // Where images decoded ahead of need come from (null: none). Its
    // pictures count in the total only once they are taken.
    void SetPredictor(CImagePredictor* predictor) { m_predictor = predictor; }
    // Whether `name` is in use or cached.
    bool Holds(const std::string& name) const {
        return m_active.count(name) != 0 || m_cached.count(name) != 0;
    }

    int64_t GetBudget() const { return m_budget; }
    void SetBudget(int64_t budget) { m_budget = budget; }
    // Bytes of every surface held, in use or cached.
    int64_t GetTotalBytes() const { return m_total; }
    size_t ActiveCount() const { return m_active.size(); }
    size_t CachedCount() const { return m_cached.size(); }
    bool IsCached(const std::string& name) const { return m_cached.count(name) != 0; }
    int UseCount(const SurfacePtr& surface) const;

  private:
    void DropCached(const std::string& name);
    // Forgets the byte count recorded for a surface and returns it.
    int64_t TakeBytes(const SurfacePtr& surface);

    std::shared_ptr<ISurfaceFactory> m_factory;
    std::shared_ptr<CGraphicLoaders> m_loaders;
    CImagePredictor* m_predictor = nullptr;
    int64_t m_budget;
    int64_t m_total = 0;
    std::map<std::string, SurfacePtr> m_active;
    std::unordered_map<const ISurface*, std::string> m_names;
    std::unordered_map<const ISurface*, int> m_useCounts;
    std::unordered_map<std::string, SurfacePtr> m_cached;
    std::deque<std::string> m_queue;  // cached names, oldest first
    // Bytes each held surface counted when it was loaded, so that the total
    // stays right even if a holder re-Inits a shared image.
    std::unordered_map<const ISurface*, int64_t> m_bytes;
};

}  // namespace vantrel
