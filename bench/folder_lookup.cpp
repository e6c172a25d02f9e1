// links: vantrel_file
// A name looked up ignoring case in a folder of 20,000 files (an image named
// in another letter case than on disk): the folder listed and scanned on
// every lookup as before, and the kept listing. Ends with the before/after
// ratio.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "file/disk_path.h"
#include "file/folder_index.h"

namespace {
using namespace vantrel;
namespace fs = std::filesystem;

constexpr int kFiles = 20000;

const std::string& bigFolder() {
    static const std::string folder = [] {
        const fs::path dir =
            fs::temp_directory_path() / ("vantrel-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(dir / ("Image_" + std::to_string(i) + ".png"));
        // Settled: older than the kept listing's two-second window.
        fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
        return dir.string();
    }();
    return folder;
}

void BM_LookUp(benchmark::State& state) {
    const std::string& folder = bigFolder();
    const std::string name = "image_12345.PNG";
    std::string found;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            found.clear();
            for (const std::string& entry : folderEntries(folder))
                if (equalsIgnoringAsciiCase(entry, name) && (found.empty() || entry < found))
                    found = entry;
        } else {
            found = findInFolderIgnoringCase(folder, name);
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != "Image_12345.png") state.SkipWithError("wrong match");
    state.SetLabel(state.range(0) ? "kept listing" : "folder listed each time");
}
BENCHMARK(BM_LookUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class TimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double before = reporter.times["BM_LookUp/0"];
    const double after = reporter.times["BM_LookUp/1"];
    if (before > 0 && after > 0)
        std::printf("\nlookup in %d files: %.1f us listed, %.2f us kept; before/after %.0fx\n",
                    kFiles, before, after, before / after);
    std::error_code ec;
    fs::remove_all(bigFolder(), ec);
    benchmark::Shutdown();
    return 0;
}
