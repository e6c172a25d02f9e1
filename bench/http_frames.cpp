// links: vantrel_app vantrel_net_loopback
//
// Frames while an `httpget` of a 10 MB body runs over loopback: the engine's
// frame update is called in a loop (each call is one frame, as the frame
// limiter would make it) until the request has ended, and the longest single
// frame is reported against the limiter's 60 Hz period (16.7 ms). The body is
// kept in memory and lands in a variable, as a script would receive it.
//
// Counters: max_frame_ms (the slowest frame, wall clock), frames_over_period
// (frames longer than 16.7 ms; the target is 0), the same two measured in
// this thread's processor time (max_frame_cpu_ms, frames_over_period_cpu:
// what the frame cost the engine, which on a loaded machine is the fairer
// figure), and frames (frames the request took).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/configuration.h"
#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "engine/vantrel.h"
#include "loopback_server.h"

namespace {

constexpr size_t kBodyBytes = 10 * 1000 * 1000;
constexpr double kPeriodMs = 1000.0 / 60.0;

class ManualClock : public vantrel::IClock {
  public:
    uint32_t now = 1000000;
    uint32_t milliseconds() override { return now; }
    void sleep(uint32_t) override {}
};

// Processor time of this thread: what the frame itself cost, without the
// time other processes on a busy machine took from it.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void serveBody(vantrel::loopback::CLoopbackConnection& connection) {
    static const std::string body(kBodyBytes, 'x');
    std::string request;
    while (connection.readRequest(request, 30000)) {
        if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) +
                             "\r\n\r\n"))
            return;
        if (!connection.send(body)) return;
    }
}

void BM_FramesDuringA10MBGet(benchmark::State& state) {
    vantrel::loopback::CLoopbackServer server(serveBody);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "main.iet", std::ios::binary)
        << "*top\n[httpget url=\"" + server.url("/big") +
               "\" varname_code=code varname_data=data]\n[stop]\n";
    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    vantrel::setConfigurationDefaults();

    double slowest = 0, slowestCpu = 0;
    int over = 0, overCpu = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        ManualClock clock;
        vantrel::CVantrel engine;
        engine.setClock(&clock);
        if (engine.initialise()) std::abort();
        for (;;) {
            clock.now += 17;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            engine.update(clock.now);
            const double cpu = threadCpuMs() - cpuStart;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            if (cpu > slowestCpu) slowestCpu = cpu;
            if (cpu > kPeriodMs) ++overCpu;
            ++frames;
            if (ms > slowest) slowest = ms;
            if (ms > kPeriodMs) ++over;
            if (engine.status() != vantrel::CVantrel::kHttp) break;
        }
        if (engine.variables().getNumber("code") != 200 ||
            engine.variables().getString("data").size() != kBodyBytes)
            state.SkipWithError("the request did not bring the whole body");
    }
    state.counters["max_frame_ms"] = slowest;
    state.counters["frames_over_period"] = over;
    state.counters["max_frame_cpu_ms"] = slowestCpu;
    state.counters["frames_over_period_cpu"] = overCpu;
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());

    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(folder);
    vantrel::CDynamicVariables::destroy();
}
BENCHMARK(BM_FramesDuringA10MBGet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
