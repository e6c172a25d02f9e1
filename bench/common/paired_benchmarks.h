#pragma once
// Benchmarks that compare the engine's code with the bare library doing the
// same work: the registered benchmarks run (repeated and interleaved unless
// the command line sets the repetitions, since the machine is shared), then
// a table gives each pair's median and fastest time and their ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vantrel::bench {

// The fastest of the repetitions, as a statistic ("min").
inline double Fastest(const std::vector<double>& v) {
    double best = v.empty() ? 0 : v[0];
    for (double x : v) best = x < best ? x : best;
    return best;
}

struct BenchPair {
    const char* label;
    const char* ours;  // benchmark function names
    const char* bare;
    int per = 1;  // the table shows times divided by this (frames per iteration)
};

// Keeps the median and fastest time of each benchmark: CPU time of the
// single-threaded ones (time spent waiting for a core is not theirs),
// wall-clock time of those timed with UseRealTime.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !repeated))
                times[run.run_name.function_name] = Time(run);
            if (run.aggregate_name == "min" || (run.aggregate_name.empty() && !repeated))
                fastest[run.run_name.function_name] = Time(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    static double Time(const Run& run) {
        return run.run_name.time_type.empty() ? run.GetAdjustedCPUTime()
                                              : run.GetAdjustedRealTime();
    }
    bool repeated = true;
    std::map<std::string, double> times;
    std::map<std::string, double> fastest;
};

// Runs the benchmarks (`prepare` first, outside any timing) and prints the
// table of `pairs` under `title`.
inline int RunPairedBenchmarks(int argc, char** argv, int repetitions, const char* title,
                               const std::vector<BenchPair>& pairs,
                               const std::function<void()>& prepare) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
    std::string repetitionFlag = "--benchmark_repetitions=" + std::to_string(repetitions);
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    // Interleaved, so that a change in the machine's load hits both sides.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven) {
        args.push_back(repetitionFlag.data());
        args.push_back(aggregatesOnly);
        args.push_back(interleave);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (prepare) prepare();
    MedianReporter reporter;
    reporter.repeated = !repetitionsGiven;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-30s %27s %27s\n", title, "median", "fastest");
    std::printf("%-30s %9s %9s %7s %9s %9s %7s\n", "engine", "ms", "bare ms", "ratio", "ms",
                "bare ms", "ratio");
    for (const BenchPair& p : pairs) {
        const double ours = reporter.times[p.ours] / p.per, bare = reporter.times[p.bare] / p.per;
        const double oursBest = reporter.fastest[p.ours] / p.per;
        const double bareBest = reporter.fastest[p.bare] / p.per;
        std::printf("%-30s %9.3f %9.3f %7.3f %9.3f %9.3f %7.3f\n", p.label, ours, bare,
                    bare > 0 ? ours / bare : 0, oursBest, bareBest,
                    bareBest > 0 ? oursBest / bareBest : 0);
    }
    return 0;
}

}  // namespace vantrel::bench
