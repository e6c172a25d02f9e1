// links: vantrel_image pkg:libpng
//
// Frames at a scene change to a new 1920x1080 photograph-like PNG
// background, with image prediction on and off, in one run. The engine runs
// as its own process in a window (it needs an X display: run it under
// `xvfb-run -a -s "-screen 0 1024x768x24"`), on the software renderer, on a
// generated game: each scene shows a line of text and waits for a click;
// the input script clicks 90 frames later and the next scene `lyc`s a new
// background. VANTREL_FRAME_LOG gives the time every frame's update and
// drawing took; a frame over the 60 Hz period (16.7 ms) is late.
//
// Runs alternate between prediction off (VANTREL_PREDICT=0) and on, so that
// a change in the machine's load hits both. For each side it prints the
// median over runs of: late frames within the 12 frames from each click (by
// wall-clock time, and by the main thread's processor time, the fairer
// figure on a busy machine), the slowest of those frames, the slowest frame
// of a typical change, and the median frame of the run; then the
// before/after ratio of the scene-change frame.
//   bench_scene_change [RUNS] [SCENES] [GAP] [BUDGET_MB]
// GAP: frames from one click to the next (default 90: every picture is
// decoded before it is needed). A short GAP with a BUDGET_MB (the
// prediction budget, PREDICT_CACHE_SIZE) for one picture, such as 4 and 9,
// makes every change come while its picture is still being decoded.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/photo_pixels.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int kClickGap = 90;                // frames from one click to the next
constexpr int kFirstClick = 150;   // the first scene has settled by then
constexpr int kChangeFrames = 12;  // frames after a click that count as the change
constexpr double kPeriodMs = 1000.0 / 60.0;

void AppendBytes(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// A photograph-like 1920x1080 RGB picture, encoded by libpng at its defaults.
std::string PhotoPng() {
    constexpr int kW = 1920, kH = 1080;
    const std::vector<uint8_t> px = vantrel::bench::PhotoPixels(kW, kH, 3);
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kH; ++y) png_write_row(png, &px[size_t(y) * kW * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The game: scene n shows background bgN (each its own file, so each is
// decoded when it is first shown), a line of text, and waits for a click.
void MakeGame(const fs::path& game, int scenes, int budgetMb) {
    fs::create_directories(game / "image");
    std::string ini = "[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\n";
    if (budgetMb > 0)
        ini += "PREDICT_CACHE_SIZE=" + std::to_string(int64_t(budgetMb) * 1048576) + "\n";
    WriteFile(game / "system.ini", ini);
    const std::string png = PhotoPng();
    std::string script;
    for (int n = 0; n <= scenes; ++n) {
        WriteFile(game / "image" / ("bg" + std::to_string(n) + ".png"), png);
        script += "[lyc id=bg file=image/bg" + std::to_string(n) + "]\n[flip]\n";
        // (A line starting with a letter would be a line tag.)
        script += "「場面 " + std::to_string(n) + "」の文章です。@\n";
    }
    script += "[exit]\n";
    WriteFile(game / "main.iet", script);
    std::string input;
    for (int n = 0; n < scenes; ++n)
        input += std::to_string(kFirstClick + n * kClickGap) + " click 400 300\n";
    WriteFile(game / "input.txt", input);
}

// Runs the engine on the game in a window; the frame times it logged.
std::vector<double> RunEngine(const std::string& engine, const fs::path& game, bool predict,
                              int frames, std::vector<double>& cpuTimes) {
    const fs::path log = game / "frames.txt";
    fs::remove(log);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("VANTREL_PREDICT=", 0) == 0 || entry.rfind("VANTREL_FRAME_LOG=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back(std::string("VANTREL_PREDICT=") + (predict ? "1" : "0"));
    env.push_back("VANTREL_FRAME_LOG=" + log.string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<std::string> args = {engine,
                                     game.string(),
                                     "-fsr",
                                     "-frames",
                                     std::to_string(frames),
                                     "-input",
                                     (game / "input.txt").string()};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, engine.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", engine.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<double> times;
    std::ifstream in(log);
    unsigned long long frame;
    double ms, cpu;
    int late;
    while (in >> frame >> ms >> late >> cpu) times.push_back(ms), cpuTimes.push_back(cpu);
    return times;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct RunFigures {
    double late = 0;      // late frames within the scene changes
    double lateCpu = 0;   // the same by the main thread's processor time
    double slowest = 0;   // the slowest scene-change frame (ms)
    double changeMs = 0;  // the median over scenes of each change's slowest frame
    double typical = 0;   // the run's median frame (ms)
};

RunFigures Measure(const std::vector<double>& times, const std::vector<double>& cpu, int scenes) {
    RunFigures f;
    std::vector<double> changes;
    for (int n = 0; n < scenes; ++n) {
        const size_t click = size_t(kFirstClick + n * kClickGap);  // frame numbers from 1
        double slowest = 0;
        for (size_t frame = click;
             frame < click + size_t(std::min(kChangeFrames, kClickGap)) && frame <= times.size();
             ++frame) {
            const double ms = times[frame - 1];
            if (ms > kPeriodMs) ++f.late;
            if (cpu[frame - 1] > kPeriodMs) ++f.lateCpu;
            slowest = std::max(slowest, ms);
        }
        changes.push_back(slowest);
        f.slowest = std::max(f.slowest, slowest);
    }
    f.changeMs = Median(changes);
    f.typical = Median(times);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int scenes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    if (argc > 3) kClickGap = std::max(2, std::atoi(argv[3]));
    const int budgetMb = argc > 4 ? std::atoi(argv[4]) : 0;
    if (!std::getenv("DISPLAY")) {
        std::printf("bench_scene_change needs an X display (run it under xvfb-run)\n");
        return 0;
    }
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    std::string engine = (bin / "vantrel").string();
    if (!fs::exists(engine)) engine = (bin.parent_path() / "bin" / "vantrel").string();
    const fs::path game =
        fs::temp_directory_path() / ("vantrel-scene-change-" + std::to_string(getpid()));
    MakeGame(game, scenes, budgetMb);
    const int frames = kFirstClick + scenes * kClickGap + 30;

    std::vector<RunFigures> off, on;
    for (int r = 0; r < runs; ++r) {
        for (bool predict : {false, true}) {
            std::vector<double> cpu;
            const std::vector<double> times = RunEngine(engine, game, predict, frames, cpu);
            if (times.size() < size_t(frames)) {
                std::fprintf(stderr, "run %d (prediction %s): only %zu frames logged\n", r + 1,
                             predict ? "on" : "off", times.size());
                continue;
            }
            const RunFigures f = Measure(times, cpu, scenes);
            std::printf(
                "run %d, prediction %-3s: late frames %2.0f (by processor time %2.0f) in %d "
                "scene changes, slowest %6.1f ms, scene change %6.1f ms, median frame "
                "%5.2f ms\n",
                r + 1, predict ? "on" : "off", f.late, f.lateCpu, scenes, f.slowest, f.changeMs,
                f.typical);
            (predict ? on : off).push_back(f);
        }
    }
    fs::remove_all(game);
    auto median = [](const std::vector<RunFigures>& v, double RunFigures::*field) {
        std::vector<double> values;
        for (const RunFigures& f : v) values.push_back(f.*field);
        return Median(values);
    };
    std::printf(
        "\nScene change to a new 1920x1080 PNG, %d runs of %d changes each, a click every "
        "%d frames%s (medians over runs)\n",
        runs, scenes, kClickGap, budgetMb > 0 ? ", a small prediction budget" : "");
    std::printf("%-14s %12s %14s %12s %16s %13s\n", "prediction", "late frames", "late by cpu",
                "slowest ms", "scene change ms", "median frame");
    for (auto [label, v] : {std::pair{"off (before)", &off}, std::pair{"on (after)", &on}})
        std::printf("%-14s %12.0f %14.0f %12.1f %16.1f %13.2f\n", label,
                    median(*v, &RunFigures::late), median(*v, &RunFigures::lateCpu),
                    median(*v, &RunFigures::slowest), median(*v, &RunFigures::changeMs),
                    median(*v, &RunFigures::typical));
    const double after = median(on, &RunFigures::changeMs);
    if (after > 0)
        std::printf("scene-change frame, before/after: %.2fx\n",
                    median(off, &RunFigures::changeMs) / after);
    return 0;
}
