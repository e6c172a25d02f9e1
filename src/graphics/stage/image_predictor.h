#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debug/log.h"
#include "graphics/image/image_files.h"
#include "graphics/memory_surface.h"
#include "graphics/surface.h"

namespace vantrel {

class CGraphicLoaders;

// Decodes the images a scenario is about to show on a worker thread, ahead
// of need, so that the tag that shows one finds it decoded.
//
// The engine names the images it expects next (Predict, nearest first).
// Once per frame (Pump) the main thread reads the files of the next name
// into memory and hands them to the worker, and keeps finished pictures up
// to the byte budget. The surface cache asks Take for an image it does not
// hold: a finished picture is handed over when its files are still the ones
// read (the messages its decode wrote are written then, where a decode on
// the spot would have written them); one the worker is decoding at that
// moment is waited for, since less of its work is left than a new decode
// would take; anything else is left to the cache's own decode.
//
// The worker never opens a game file (the file layer belongs to the main
// thread), never writes the log and never marks the scene changed; it
// decodes with its own loaders into plain surfaces.
class CImagePredictor {
  public:
    // Builds the worker's own loader registry (decoders keep state between
    // calls); its file factory is not used.
    using LoaderMaker = std::function<std::shared_ptr<CGraphicLoaders>()>;

    // `loaders` is the cache's registry: its file factory reads the files,
    // its loaders name the candidate files. `surfaces` makes the surfaces
    // handed out. `budget`: bytes of finished pictures kept at most.
    CImagePredictor(std::shared_ptr<CGraphicLoaders> loaders, const LoaderMaker& makeLoaders,
                    std::shared_ptr<ISurfaceFactory> surfaces, int64_t budget);
    // Stops the worker (its current decode is finished and thrown away).
    ~CImagePredictor();
    CImagePredictor(const CImagePredictor&) = delete;
    CImagePredictor& operator=(const CImagePredictor&) = delete;

    // The images expected next, nearest first (no duplicates). Names no
    // longer listed are dropped: not read, not decoded, or freed.
    void Predict(const std::vector<std::string>& names);
    // Main-thread work of one frame: finished pictures are kept, and the
    // files of the next name are read for the worker.
    void Pump();
    // The decoded image `name` as a surface of the cache's factory, or empty
    // when there is none to hand out (the caller decodes it itself).
    SurfacePtr Take(const std::string& name);

    // Bytes of finished pictures held.
    int64_t ReadyBytes() const { return m_readyBytes; }
    int64_t GetBudget() const { return m_budget; }
    // Names with a finished picture.
    std::vector<std::string> ReadyNames() const;
    // Pictures handed out, and names given up (a file changed, too big for
    // the budget, failed to decode), since construction.
    uint64_t TakenCount() const { return m_taken; }
    // Runs until every name read so far has been decoded (tests and
    // measurements; a frame never waits like this).
    void WaitIdle();

  private:
    enum class State { kUnread, kSent, kReady, kFailed };
    struct Entry {
        State state = State::kUnread;
        CImageFiles files;
        std::shared_ptr<CSurface> surface;
        CLogDivert::Lines lines;
        int64_t bytes = 0;
        uint64_t job = 0;  // the job sent for it (its result is the one that counts)
    };
    struct Job {
        uint64_t id = 0;
        std::string name;
        std::shared_ptr<const CMemoryFileSet> files;
        int64_t limit = 0;  // bytes the picture may take
    };
    struct Result {
        uint64_t job = 0;
        std::string name;
        std::shared_ptr<CSurface> surface;  // null when it did not decode
        CLogDivert::Lines lines;
    };

    void Run();
    // Moves finished results into the entries (main thread).
    void Collect(std::vector<Result>& results);
    void Drop(const std::string& name);
    SurfacePtr HandOut(const std::string& name, Entry& entry);

    std::shared_ptr<CGraphicLoaders> m_loaders;
    std::shared_ptr<ISurfaceFactory> m_surfaces;
    int64_t m_budget;

    // Main thread only.
    std::vector<std::string> m_order;
    std::map<std::string, Entry> m_entries;
    int64_t m_readyBytes = 0;
    uint64_t m_taken = 0;
    uint64_t m_lastJob = 0;

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a job or the stop request
    std::condition_variable m_done;  // a result
    std::deque<Job> m_jobs;
    std::string m_current;  // the name being decoded ("" when idle)
    uint64_t m_currentJob = 0;
    std::vector<Result> m_results;
    bool m_stop = false;

    std::shared_ptr<CGraphicLoaders> m_decoders;  // the worker's
    std::thread m_worker;
};

}  // namespace vantrel
