#include "graphics/stage/image_predictor.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "file/file_factory.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/scene_generation.h"

namespace vantrel {

namespace {
// Decodes waiting for the worker at once: one being decoded, one read ahead.
constexpr size_t kJobsInFlight = 2;

// A surface that refuses pixels beyond a byte limit, so that a picture too
// large for the budget is given up at its header instead of being decoded
// and thrown away.
class CLimitedSurface : public CSurface {
  public:
    explicit CLimitedSurface(int64_t limit) : m_limit(limit) {}
    bool Init(int width, int height, int pixelBits, unsigned flags) override {
        const int64_t bytes = int64_t(pixelBits == PIXEL_8 ? 1 : 4) * width * height;
        if (width > 0 && height > 0 && bytes > m_limit) return true;
        return CSurface::Init(width, height, pixelBits, flags);
    }

  private:
    int64_t m_limit;
};
}  // namespace

CImagePredictor::CImagePredictor(std::shared_ptr<CGraphicLoaders> loaders,
                                 const LoaderMaker& makeLoaders,
                                 std::shared_ptr<ISurfaceFactory> surfaces, int64_t budget)
    : m_loaders(std::move(loaders)),
      m_surfaces(std::move(surfaces)),
      m_budget(budget),
      m_decoders(makeLoaders()) {
    m_worker = std::thread([this] { Run(); });
}

CImagePredictor::~CImagePredictor() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

void CImagePredictor::Run() {
    // Nothing shows these surfaces until the main thread hands them out.
    CSceneChangesIgnored quiet;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_current = job.name;
            m_currentJob = job.id;
        }
        Result result;
        result.job = job.id;
        result.name = job.name;
        {
            CLogDivert divert;
            CMemoryFileFactory files(job.files);
            auto surface = std::make_shared<CLimitedSurface>(job.limit);
            if (m_decoders && !m_decoders->LoadFileFrom(files, surface.get(), job.name))
                result.surface = std::move(surface);
            result.lines = divert.take();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(std::move(result));
            m_current.clear();
            m_currentJob = 0;
        }
        m_done.notify_all();
    }
}

void CImagePredictor::Predict(const std::vector<std::string>& names) {
    const std::set<std::string> wanted(names.begin(), names.end());
    std::vector<std::string> gone;
    for (const auto& [name, entry] : m_entries)
        if (!wanted.count(name)) gone.push_back(name);
    for (const std::string& name : gone) Drop(name);
    m_order.clear();
    for (const std::string& name : names) {
        if (std::find(m_order.begin(), m_order.end(), name) != m_order.end()) continue;
        m_order.push_back(name);
        m_entries.try_emplace(name);
    }
}

void CImagePredictor::Drop(const std::string& name) {
    auto it = m_entries.find(name);
    if (it == m_entries.end()) return;
    if (it->second.state == State::kReady) m_readyBytes -= it->second.bytes;
    if (it->second.state == State::kSent) {
        // A queued job is withdrawn; a result already on its way finds no
        // entry and is thrown away.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                    [&](const Job& job) { return job.name == name; }),
                     m_jobs.end());
    }
    m_entries.erase(it);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), name), m_order.end());
}

void CImagePredictor::Collect(std::vector<Result>& results) {
    for (Result& result : results) {
        auto it = m_entries.find(result.name);
        // A result of a job withdrawn before finds no entry, or one that
        // waits for a later job (the name was dropped and listed again).
        if (it == m_entries.end() || it->second.state != State::kSent ||
            it->second.job != result.job)
            continue;
        Entry& entry = it->second;
        const int64_t bytes = result.surface ? int64_t(result.surface->GetByteSize()) : 0;
        if (!result.surface || m_readyBytes + bytes > m_budget) {
            // Not kept: the cache decodes it itself when it is shown.
            entry.state = State::kFailed;
            entry.files = CImageFiles();
            continue;
        }
        entry.state = State::kReady;
        entry.surface = std::move(result.surface);
        entry.lines = std::move(result.lines);
        entry.bytes = bytes;
        entry.files.files = nullptr;  // the bytes are not needed any more
        m_readyBytes += bytes;
    }
    results.clear();
}

void CImagePredictor::Pump() {
    std::vector<Result> results;
    size_t sent = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        results.swap(m_results);
    }
    Collect(results);
    for (const auto& [name, entry] : m_entries)
        if (entry.state == State::kSent) ++sent;
    if (sent >= kJobsInFlight || m_readyBytes >= m_budget) return;
    // One file read per frame: the nearest name not read yet.
    for (const std::string& name : m_order) {
        Entry& entry = m_entries[name];
        if (entry.state != State::kUnread) continue;
        if (readImageFiles(*m_loaders, name, size_t(m_budget), entry.files)) {
            entry.state = State::kFailed;
            entry.files = CImageFiles();
            return;
        }
        entry.state = State::kSent;
        entry.job = ++m_lastJob;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back({entry.job, name, entry.files.files, m_budget - m_readyBytes});
        }
        m_wake.notify_one();
        return;
    }
}

SurfacePtr CImagePredictor::Take(const std::string& name) {
    auto it = m_entries.find(name);
    if (it == m_entries.end()) return nullptr;
    if (it->second.state == State::kSent) {
        std::vector<Result> results;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const uint64_t id = it->second.job;
            auto queued = std::find_if(m_jobs.begin(), m_jobs.end(),
                                       [&](const Job& job) { return job.id == id; });
            if (queued != m_jobs.end()) {
                // Not started: decoding it here is no slower.
                m_jobs.erase(queued);
            } else {
                // Being decoded (or done): less is left than a new decode.
                m_done.wait(lock, [&] { return m_currentJob != id; });
            }
            results.swap(m_results);
        }
        Collect(results);
        it = m_entries.find(name);
        if (it == m_entries.end()) return nullptr;
    }
    if (it->second.state != State::kReady) {
        Drop(name);
        return nullptr;
    }
    return HandOut(name, it->second);
}

SurfacePtr CImagePredictor::HandOut(const std::string& name, Entry& entry) {
    SurfacePtr target;
    const std::shared_ptr<CFileFactory>& files = m_loaders->GetFileFactory();
    if (files && imageFilesUnchanged(*files, entry.files) && m_surfaces)
        target = m_surfaces->Create();
    if (target) {
        CSurface& decoded = *entry.surface;
        if (auto* plain = dynamic_cast<CSurface*>(target.get())) {
            plain->Adopt(decoded);
        } else if (!target->Init(decoded.GetWidth(), decoded.GetHeight(), decoded.GetPixelBits(),
                                 ISurface::FLAG_OVERWRITTEN)) {
            target->Lock();
            const size_t row = size_t(decoded.GetPitch());
            for (int y = 0; y < decoded.GetHeight(); ++y)
                std::memcpy(target->GetLine(y), decoded.GetLine(y), row);
            target->Unlock();
        } else {
            target = nullptr;
        }
    }
    // The messages of the decode go out where a decode on the spot would
    // have written them.
    if (target) CLogDivert::replay(entry.lines);
    if (target) ++m_taken;
    Drop(name);
    return target;
}

std::vector<std::string> CImagePredictor::ReadyNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries)
        if (entry.state == State::kReady) names.push_back(name);
    return names;
}

void CImagePredictor::WaitIdle() {
    for (;;) {
        std::vector<Result> results;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, [this] { return m_jobs.empty() && m_current.empty(); });
            results.swap(m_results);
        }
        Collect(results);
        bool unread = false;
        for (const auto& [name, entry] : m_entries)
            if (entry.state == State::kUnread && m_readyBytes < m_budget) unread = true;
        if (!unread) return;
        Pump();
    }
}

}  // namespace vantrel
