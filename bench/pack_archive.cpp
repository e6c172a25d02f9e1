// links: vantrel_file vantrel_base
// Mounting a large pf2 archive and opening entries in it by name.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "file/pack_file.h"
#include "file/pack_writer.h"

namespace {

// Entry count; the names spread over 40 chapter folders (i % 40), so each folder holds 500
// entries.
constexpr int kEntries = 20000;
// Names opened per timed iteration; items processed counts each open once.
constexpr int kOpens = 1000;

// A temporary game folder holding root.pfs with kEntries small entries; it is
// the current directory while the benchmarks run.
class CArchiveFixture {
  public:
    // mkdtemp replaces the XXXXXX in place, which is why the pattern's own writable buffer is
    // passed. The folder then becomes the current directory, so the relative "root.pfs" below
    // resolves inside it.
    CArchiveFixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_folder = pattern;
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);

        std::vector<vantrel::CPackWriter::CSource> sources;
        sources.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            char name[64];
            // For example, i = 12345 gives "image\chapter25\cg12345.png", because 12345 % 40 = 25.
            std::snprintf(name, sizeof name, "image\\chapter%02d\\cg%05d.png", i % 40, i);
            names.push_back(name);
            // Each payload is 64 copies of one letter cycling through a..z, so i = 27 gives 64
            // 'b's.
            sources.push_back({name, "", std::string(64, static_cast<char>('a' + i % 26))});
        }
        vantrel::CPackWriter::COptions options;
        options.version = 2;
        vantrel::CPackWriter::CResult result;
        std::string error;
        // A true return from writeArchive is handled as failure, with the reason in error.
        if (vantrel::CPackWriter::writeArchive("root.pfs", sources, options, result, error)) {
            std::fprintf(stderr, "cannot write the archive: %s\n", error.c_str());
            std::abort();
        }
        // This comes only after the archive exists on disk.
        vantrel::CPackFile::setRootPath("root.pfs");
    }
    ~CArchiveFixture() {
        // The old directory is restored before removal. The error_code overload keeps a failed
        // removal from throwing during exit.
        std::filesystem::current_path(m_oldCwd);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::vector<std::string> names;

  private:
    std::filesystem::path m_folder;
    std::filesystem::path m_oldCwd;
};

// The function-local static is built on the first call, whichever benchmark runs first, and is
// destroyed at exit.
CArchiveFixture& fixture() {
    static CArchiveFixture instance;
    return instance;
}

void BM_MountPf2Archive20000Entries(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        // Clearing the cache each iteration makes every mount start from an empty cache.
        vantrel::CPackFile::clearCache();
        vantrel::CPackFile file;
        if (file.mount("root.pfs")) state.SkipWithError("mount failed");
    }
}
BENCHMARK(BM_MountPf2Archive20000Entries)->Unit(benchmark::kMillisecond);

void BM_Open1000RandomEntriesByName(benchmark::State& state) {
    CArchiveFixture& archive = fixture();
    vantrel::CPackFile::clearCache();
    // The fixed seed picks the same names on every run. Picks are with replacement, so a name can
    // repeat.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pick(0, kEntries - 1);
    std::vector<std::string> chosen;
    for (int i = 0; i < kOpens; ++i)
        chosen.push_back(archive.names[static_cast<size_t>(pick(random))]);
    vantrel::CPackFile mounter;
    // The mount happens once, outside the timed loop, and mounter stays alive through it.
    mounter.mount("root.pfs");

    for (auto _ : state) {
        for (const std::string& name : chosen) {
            vantrel::CVantrelPackFile file;
            if (file.open(name)) state.SkipWithError("open failed");
            char first;
            // Reading one byte makes each open also reach the entry's data.
            benchmark::DoNotOptimize(file.read(&first, 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kOpens);
}
BENCHMARK(BM_Open1000RandomEntriesByName)->Unit(benchmark::kMillisecond);

// An optional file probed again and again (on the missing-name list).
void BM_OpenMissingName(benchmark::State& state) {
    fixture();
    vantrel::CPackFile::clearCache();
    for (auto _ : state) {
        vantrel::CVantrelPackFile file;
        // chapter99 lies outside chapter00..39, so this name is never in the archive.
        benchmark::DoNotOptimize(file.open("image\\chapter99\\absent.png"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenMissingName);

}  // namespace

BENCHMARK_MAIN();
