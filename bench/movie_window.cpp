// links: vantrel_video
// A 1080p H.264 full-window movie in a real window, played as the engine
// plays it: the stage with its back end (software unless -opengl) in a
// 1280x720 SDL window, the movie player with its decoder thread and its
// sound on the SDL audio device, and the frame loop of the program (the
// frame limiter at 60 frames a second; a late frame is updated but drawn
// only when the movie has a picture no frame has drawn). The clip (busy pictures with a tone) is
// made first with FFmpeg's libraries, as the movie tests make theirs.
//
//   bench_movie_window [-fps N] [-seconds S] [-runs R] [-opengl] [-clip FILE]
//
// -fps is the clip's picture rate (default 30), -seconds its length
// (default 5), -runs how often it is played (default 5); -clip keeps the
// clip in FILE and uses it again when it exists. Run it under Xvfb with a
// screen of at least 1280x720 and SDL_AUDIODRIVER=dummy.
//
// For each run: pictures shown and dropped (a picture is dropped when the
// movie's clock passes it without it being drawn); frames drawn (a frame
// without a new picture is not drawn again), late (behind the limiter's
// schedule) and starved (no decoded picture was waiting); the main thread's
// work per frame (stage advance and draw: 50th, 95th, 99th percentile and
// the most, in ms), the 95th percentile of the advance and of the draw
// alone, the time between drawn frames; the CPU time of the main thread and
// of the other threads (decoder, codec, sound) per frame of the loop. Then
// the medians over the runs. The X server's CPU time per frame is read from
// /proc when it runs on this machine (Xvfb).
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/dynamic_variables.h"
#include "base/fps.h"
#include "graphics/stage/stage.h"
#include "sound/sdl/audio_device.h"
#include "video/clip_maker.h"
#include "video/ffmpeg_video.h"

namespace {

using namespace vantrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWindowWidth = 1280, kWindowHeight = 720;

struct Options {
    int fps = 30;
    int seconds = 5;
    int runs = 5;
    bool opengl = false;
    std::string clip;
};

struct RunResult {
    double shown = 0, dropped = 0, drawn = 0, late = 0;
    double workP50 = 0, workP95 = 0, workP99 = 0, workMax = 0;
    double updateP95 = 0, drawP95 = 0;
    double gapP50 = 0, gapP95 = 0, gapMax = 0;
    double starved = 0;                // frames that found no decoded picture waiting
    double mainCpu = 0, otherCpu = 0;  // ms per frame of the loop
    double serverCpu = 0;              // the X server's, likewise
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

double CpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The X server showing DISPLAY (Xvfb under xvfb-run), or 0: a process
// named Xvfb or Xorg with the display's ":N" among its arguments.
int XServerPid() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    std::string number = display;
    number = number.substr(0, number.find('.'));
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command != "Xvfb" && command != "Xorg") continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string argument;
        while (std::getline(cmdline, argument, '\0'))
            if (argument == number) return std::atoi(name.c_str());
    }
    return 0;
}

// CPU time of a process in ms (user and system), or 0.
double ProcessCpuMs(int pid) {
    if (pid <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The fields after the command (which may hold spaces) in its brackets.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](int& out, int low, int high) {
            if (i + 1 >= argc) return false;
            out = std::atoi(argv[++i]);
            return out >= low && out <= high;
        };
        if (arg == "-fps") {
            if (!number(o.fps, 1, 240)) return false;
        } else if (arg == "-seconds") {
            if (!number(o.seconds, 1, 600)) return false;
        } else if (arg == "-runs") {
            if (!number(o.runs, 1, 100)) return false;
        } else if (arg == "-opengl") {
            o.opengl = true;
        } else if (arg == "-clip" && i + 1 < argc) {
            o.clip = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

RunResult PlayOnce(CStage& stage, const std::shared_ptr<IAudioDevice>& audio,
                   const std::string& clip, int server) {
    CMoviePlayerSetup setup;
    setup.surfaces = stage.GetSurfaceFactory();
    setup.audio = audio;
    setup.clock = [] { return CTimerResolution::instance().milliseconds(); };
    auto player = std::make_shared<CFfmpegVideo>(setup);
    stage.SetVideoPlayer(player);
    player->Play(clip);

    CFps fps(60);
    std::vector<double> work, updates, draws, gaps;
    RunResult r;
    const double mainStart = CpuMs(RUSAGE_THREAD), allStart = CpuMs(RUSAGE_SELF);
    const double serverStart = ProcessCpuMs(server);
    Clock::time_point lastDrawn{};
    int frames = 0;
    // The frame loop of the program, with nothing but the movie to do.
    while (player->IsPlaying() && frames < 60 * 3600) {
        SDL_PumpEvents();
        fps.wait();
        const Clock::time_point start = Clock::now();
        // From the first picture on (the movie's clock starts once the
        // decoder is ahead).
        const bool started = player->GetShownPictures() > 0;
        if (started && player->GetQueuedPictures() == 0) ++r.starved;
        stage.Update();
        const Clock::time_point updated = Clock::now();
        if (fps.isLate()) ++r.late;
        const uint64_t skipped = stage.GetSkippedFrames();
        // As the program's loop: a late frame is drawn only for a new picture.
        if (!fps.isLate() || stage.HasUndrawnMoviePicture()) stage.Render();
        const Clock::time_point end = Clock::now();
        updates.push_back(Ms(updated - start));
        work.push_back(Ms(end - start));
        if (stage.GetSkippedFrames() == skipped && end - updated > Clock::duration::zero() &&
            player->IsPlaying()) {
            draws.push_back(Ms(end - updated));
            if (started) gaps.push_back(Ms(end - lastDrawn));
            lastDrawn = end;
            ++r.drawn;
        }
        ++frames;
    }
    const double mainCpu = CpuMs(RUSAGE_THREAD) - mainStart;
    const double allCpu = CpuMs(RUSAGE_SELF) - allStart;
    r.shown = double(player->GetShownPictures());
    r.dropped = double(player->GetDroppedPictures());
    r.workP50 = Percentile(work, 50);
    r.workP95 = Percentile(work, 95);
    r.workP99 = Percentile(work, 99);
    r.workMax = Percentile(work, 100);
    r.updateP95 = Percentile(updates, 95);
    r.drawP95 = Percentile(draws, 95);
    r.gapP50 = Percentile(gaps, 50);
    r.gapP95 = Percentile(gaps, 95);
    r.gapMax = Percentile(gaps, 100);
    r.mainCpu = frames ? mainCpu / frames : 0;
    r.otherCpu = frames ? (allCpu - mainCpu) / frames : 0;
    r.serverCpu = frames ? (ProcessCpuMs(server) - serverStart) / frames : 0;
    stage.SetVideoPlayer(nullptr);
    return r;
}

// The columns, each with the field it shows and its printf width/precision.
struct Column {
    const char* name;
    double RunResult::*field;
    int precision;
};
const Column kColumns[] = {
    {"shown", &RunResult::shown, 0},     {"dropped", &RunResult::dropped, 0},
    {"drawn", &RunResult::drawn, 0},     {"late", &RunResult::late, 0},
    {"starved", &RunResult::starved, 0}, {"work50", &RunResult::workP50, 2},
    {"work95", &RunResult::workP95, 2},  {"work99", &RunResult::workP99, 2},
    {"workmax", &RunResult::workMax, 2}, {"upd95", &RunResult::updateP95, 2},
    {"draw95", &RunResult::drawP95, 2},  {"gap50", &RunResult::gapP50, 2},
    {"gap95", &RunResult::gapP95, 2},    {"gapmax", &RunResult::gapMax, 2},
    {"cpumain", &RunResult::mainCpu, 2}, {"cpuother", &RunResult::otherCpu, 2},
    {"cpuX", &RunResult::serverCpu, 2},
};

void PrintHeader() {
    std::printf("%-7s", "run");
    for (const Column& c : kColumns) std::printf(" %8s", c.name);
    std::printf("\n");
}

void PrintRow(const char* label, const RunResult& r) {
    std::printf("%-7s", label);
    for (const Column& c : kColumns) std::printf(" %8.*f", c.precision, r.*c.field);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_movie_window [-fps N] [-seconds S] [-runs R] [-opengl] "
                     "[-clip FILE]\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "bench_movie_window: no X display (run it under xvfb-run)\n");
        return 1;
    }

    fs::path folder;
    std::string clip = o.clip;
    if (clip.empty()) {
        char pattern[] = "/tmp/vantrel-bench-XXXXXX";
        folder = mkdtemp(pattern);
        clip = (folder / "movie.mkv").string();
    }
    if (!fs::exists(clip)) {
        test::ClipSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.fps = o.fps;
        spec.frames = o.fps * o.seconds;
        spec.busy = true;
        spec.codec = "libx264";
        std::printf("making %s: 1920x1080 H.264, %d pictures at %d per second, with sound\n",
                    clip.c_str(), spec.frames, spec.fps);
        std::fflush(stdout);
        if (!test::makeClip(clip, spec)) {
            std::fprintf(stderr, "bench_movie_window: the clip was not made\n");
            return 1;
        }
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "bench_movie_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("movie", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWindowWidth,
                         kWindowHeight, o.opengl ? SDL_WINDOW_OPENGL : 0);
    if (!window) {
        std::fprintf(stderr, "bench_movie_window: %s\n", SDL_GetError());
        return 1;
    }
    auto& settings = CDynamicVariables::instance();
    settings.setInt("ini.Width", kWindowWidth);
    settings.setInt("ini.Height", kWindowHeight);
    settings.setBool("ini.ForceSoftwareRender", !o.opengl);
    std::vector<RunResult> results;
    {
        CStage stage(window, kWindowWidth, kWindowHeight);
        std::shared_ptr<IAudioDevice> audio = CSdlAudioDevice::shared();
        const int server = XServerPid();
        double load[3] = {};
        getloadavg(load, 3);
        std::printf("%s back end, %dx%d window, clip %s; load average %.2f\n",
                    stage.IsSoftwareRenderer() ? "software" : "OpenGL", kWindowWidth, kWindowHeight,
                    clip.c_str(), load[0]);
        PrintHeader();
        for (int run = 0; run < o.runs; ++run) {
            results.push_back(PlayOnce(stage, audio, clip, server));
            PrintRow(std::to_string(run + 1).c_str(), results.back());
            std::fflush(stdout);
        }
    }
    RunResult median;
    for (const Column& c : kColumns) {
        std::vector<double> v;
        for (const RunResult& r : results) v.push_back(r.*c.field);
        median.*c.field = Percentile(v, 50);
    }
    PrintRow("median", median);
    SDL_DestroyWindow(window);
    if (!folder.empty()) fs::remove_all(folder);
    return 0;
}
