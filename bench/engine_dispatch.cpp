// links: vantrel_app
//
// Runs a scenario loop of 1,000,000 iterations through the engine's frame
// update and reports the blocks dispatched per second (blocks_per_second)
// with the log off, so without the debug trace.
//
// Each iteration is one frame: the loop tests a counter with a `$`
// expression, an `if`/`elseif`/`else` chain picks one of three calls of a
// macro (which runs an `if` of its own and returns), and `wait time=0` ends
// the frame. Scenarios have no tag that assigns a variable yet, so the
// benchmark sets the counter through the variable store before each frame.
// About ten blocks run per iteration; the engine counts them.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "engine/vantrel.h"

namespace {

constexpr int kIterations = 1000000;

const char* const kMain =
    "*top\n"
    "[loop estimate=$i<1000000]\n"
    "[if estimate=$i%3==0]\n"
    "[tick v=$i]\n"
    "[elseif estimate=$i%3==1]\n"
    "[tick v=$i+1]\n"
    "[else]\n"
    "[tick v=$$name]\n"
    "[/if]\n"
    "[wait time=0]\n"
    "[/loop]\n"
    "[exit]\n";

const char* const kMacro =
    "*tick\n"
    "[if estimate=$v>=0]\n"
    "[/if]\n"
    "[return]\n";

class ManualClock : public vantrel::IClock {
  public:
    uint32_t now = 1000000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t) override {}
};

void writeText(const std::filesystem::path& path, const char* text) {
    std::ofstream(path, std::ios::binary) << text;
}

void BM_ScenarioLoopOfOneMillionIterations(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path folder = pattern;
    writeText(folder / "main.iet", kMain);
    writeText(folder / "macro.iet", kMacro);
    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    vantrel::setConfigurationDefaults();

    uint64_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ManualClock clock;
        vantrel::CVantrel engine;
        engine.setClock(&clock);
        if (engine.initialise()) std::abort();
        engine.variables().setString("name", "i");
        const uint64_t before = engine.dispatchedBlocks();
        state.ResumeTiming();

        for (int i = 0; i <= kIterations; ++i) {
            engine.variables().setNumber("i", i);
            clock.now += 17;
            engine.update(clock.now);
        }

        state.PauseTiming();
        if (engine.status() != vantrel::CVantrel::kExit) std::abort();
        blocks += engine.dispatchedBlocks() - before;
        state.ResumeTiming();
    }
    state.counters["blocks_per_second"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
    state.counters["iterations_per_second"] = benchmark::Counter(
        static_cast<double>(kIterations) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["blocks_per_iteration"] =
        static_cast<double>(blocks) / (static_cast<double>(kIterations) * state.iterations());

    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(folder);
    vantrel::CDynamicVariables::destroy();
}
BENCHMARK(BM_ScenarioLoopOfOneMillionIterations)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
