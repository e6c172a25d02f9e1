// links: vantrel_app
//
// The Lua bridge's running costs, with the log off:
// - one frame update of an engine that waits in `stop`, without a Lua
//   handler and with an empty onEnterFrame handler (the difference is the
//   handler's cost per frame);
// - `wait time=0` dispatched by CLua:tag from a Lua loop, against the same
//   block dispatched as a scenario block is (calls_per_second each). The
//   target is a Lua-driven tag within 3x the cost of the scenario one.
//   The scenario side is measured twice: the dispatch alone as the
//   interpreter does it (a copy of the file's block handed to dispatch; the
//   strict comparison) and as frames of a running scenario. Under load the
//   CPU times scatter; `valgrind --tool=callgrind` gives repeatable
//   instruction counts for the two dispatch benchmarks.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "engine/lua/clua.h"
#include "engine/vantrel.h"

namespace {

class ManualClock : public vantrel::IClock {
  public:
    uint32_t now = 1000000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t) override {}
};

// An engine on a game whose main.iet is `scenario`, in a temporary folder.
class Game {
  public:
    explicit Game(const std::string& scenario = "[stop]\n") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_folder = pattern;
        std::ofstream(m_folder / "main.iet", std::ios::binary) << scenario;
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        vantrel::setConfigurationDefaults();
        engine = std::make_unique<vantrel::CVantrel>();
        engine->setClock(&clock);
        if (engine->initialise()) std::abort();
        if (engine->lua().doString(
                "function empty(L) end "
                "function setup(L) L:setEventHandler{onEnterFrame = 'empty'} end "
                "function tags(L, p) for i = 1, tonumber(p.n) do "
                "L:tag{'wait', time = 0} end end"))
            std::abort();
    }
    ~Game() {
        engine.reset();
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_folder);
        vantrel::CDynamicVariables::destroy();
    }
    void frame() {
        clock.now += 17;
        engine->update(clock.now);
    }

    ManualClock clock;
    std::unique_ptr<vantrel::CVantrel> engine;

  private:
    std::filesystem::path m_folder, m_oldDir;
};

void runFrames(benchmark::State& state, bool handler) {
    Game game;
    if (handler && game.engine->lua().callFunction("setup", vantrel::CScriptBlock())) std::abort();
    for (auto _ : state) game.frame();
    if (handler && game.engine->lua().doString("assert(true)")) std::abort();
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameWithoutLuaHandler(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_FrameWithoutLuaHandler);

void BM_FrameWithEmptyOnEnterFrame(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_FrameWithEmptyOnEnterFrame);

constexpr int kTagsPerCall = 10000;

void BM_WaitTagFromScenarioDispatch(benchmark::State& state) {
    Game game;
    const vantrel::CScriptBlock block("wait", "time", "0", 1);
    for (auto _ : state)
        for (int i = 0; i < kTagsPerCall; ++i) game.engine->dispatch(block, false);
    state.counters["calls_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTagsPerCall, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitTagFromScenarioDispatch)->Unit(benchmark::kMillisecond);

// The tag as a running scenario meets it: each `wait time=0` ends its frame
// and the next frame goes on, so this is one frame update per tag.
void BM_WaitTagFromScenarioFrames(benchmark::State& state) {
    std::string scenario = "*top\n";
    for (int i = 0; i < 1000; ++i) scenario += "[wait time=0]\n";
    Game game(scenario + "[jump label=top]\n");
    const uint64_t before = game.engine->dispatchedBlocks();
    for (auto _ : state) game.frame();
    state.counters["calls_per_second"] = benchmark::Counter(
        static_cast<double>(game.engine->dispatchedBlocks() - before), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitTagFromScenarioFrames);

void BM_WaitTagFromLua(benchmark::State& state) {
    Game game;
    vantrel::CScriptBlock parameters("calllua", "n", std::to_string(kTagsPerCall), 0);
    for (auto _ : state)
        if (game.engine->lua().callFunction("tags", parameters)) std::abort();
    state.counters["calls_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kTagsPerCall, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitTagFromLua)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
