// links: vantrel_base
//
// `vantrel-script check` on a large generated game: 30 MB of scenario in 50
// files with 5,000 labels, 20,000 image references (`lyc`, 500 distinct
// images, half named without their extension) and 5,000 jumps and calls to
// labels of other files, the rest text lines. The benchmark runs the built
// program (beside this one in the build's bin folder) as a child process, so
// the figure is a whole-process run: reading the system.ini and tag.ini,
// listing the folder, parsing every file and checking every block. The
// target is under 1 s on one core.
//
//   bench_scenario_check                 runs the benchmark in a temporary folder
//   bench_scenario_check --write FOLDER  only writes the game into FOLDER, to
//                                        time the program by other means
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 50;
constexpr int kLabelsPerFile = 100;                      // 5,000 labels
[[maybe_unused]] constexpr int kImageRefsPerFile = 400;  // 20,000 image references
[[maybe_unused]] constexpr int kJumpsPerFile = 100;      // 5,000 targets
constexpr int kImages = 500;
constexpr size_t kBytesPerFile = 600000;  // 30 MB of scenario

std::string fileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "scene%03d.iet", i);
    return name;
}

void writeGame(const fs::path& folder) {
    fs::create_directories(folder / "image");
    std::ofstream(folder / "system.ini") << "[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\n";
    std::ofstream(folder / "tag.ini") << "[bg]\n0=file\n";
    for (int i = 0; i < kImages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "bg%04d.png", i);
        std::ofstream(folder / "image" / name) << "image";
    }
    std::ofstream(folder / "macro.iet") << "*bg\n[lyc id=bg file=\"$file\"]\n[flip]\n[return]\n";
    std::ofstream(folder / "main.iet") << "[jump file=scene000.iet label=l0]\n";

    const std::string text =
        "「春の風が、草原を渡っていく。夕方になると、夕日がとってもきれいなんだ。」@\n";
    for (int f = 0; f < kFiles; ++f) {
        std::string out;
        out.reserve(kBytesPerFile + 4096);
        const int steps = kLabelsPerFile * 4;  // a label every fourth step
        const size_t textPerStep = kBytesPerFile / steps;
        int image = f * 7, jump = f * 13;
        for (int s = 0; s < steps; ++s) {
            if (s % 4 == 0) out += "*l" + std::to_string(s / 4) + "\n";
            const int n = image++ % kImages;
            char ref[96];
            if (s % 2 == 0)
                std::snprintf(ref, sizeof ref, "[lyc id=bg file=image/bg%04d]\n", n);
            else
                std::snprintf(ref, sizeof ref, "[lyc id=chara file=\"image/bg%04d.png\"]\n", n);
            out += ref;
            if (s % 4 == 3) {
                const int target = jump++;
                out += (target % 2 ? "[call file=" : "[jump file=") + fileName(target % kFiles) +
                       " label=l" + std::to_string(target % kLabelsPerFile) + "]\n";
            }
            out +=
                "[if estimate=\"$f.count > 3 && g.route == 'hill'\"]\n[font "
                "size=24]強く[/font]\n[else]\n[/if]\n";
            while (out.size() < textPerStep * (s + 1)) out += text;
        }
        std::ofstream(folder / fileName(f), std::ios::binary) << out;
    }
}

fs::path programBeside(const char* self, const char* name) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(self);
    return exe.parent_path() / name;
}

std::string g_program;
fs::path g_game;

int runCheck() {
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(g_program.c_str(), g_program.c_str(), "check", g_game.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_CheckGame(benchmark::State& state) {
    for (auto _ : state) {
        const int status = runCheck();
        if (status != 0) state.SkipWithError("the generated game does not check clean");
    }
    state.counters["scenario_bytes"] = double(kFiles) * double(kBytesPerFile);
}
BENCHMARK(BM_CheckGame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--write") {
        writeGame(argv[2]);
        return 0;
    }
    g_program = programBeside(argv[0], "vantrel-script").string();
    g_game = fs::temp_directory_path() / ("vantrel-check-bench-" + std::to_string(getpid()));
    writeGame(g_game);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_game, ec);
    return 0;
}
