// links: vantrel_stage vantrel_graphics
// 1,000 sprite layers (64x64, alpha, eight images taken in turn, or as many
// as GL_SPRITES_IMAGES says) that all move every frame, at 1280x720, under
// one container; needs an X display with OpenGL 3.3 (Mesa's llvmpipe under
// Xvfb).
//
// BM_OpenGlBatching: the OpenGL back end, forced, drawing the frames one
// draw call per layer (VANTREL_GL_BATCH=0), batched with one image per draw
// call (its form on a software rasteriser) and batched with up to eight
// (its form on a graphics device), each batched way in blocks of frames
// alternating with the one-per-layer way within one run: medians per frame
// of the main thread's CPU time and of the wall time (layer walk, draws,
// presenting), the draw calls per frame, and the ratios one-per-layer / way.
//
// BM_DefaultBackEnd: a stage left to choose its back end against a stage
// told to use the software compositor, frames alternating the same way: the
// wall-time ratio default / software (on a software rasteriser the default is
// the software compositor, so about 1).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/dynamic_variables.h"
#include "common/sprite_scene.h"
#include "graphics/gl/gl_program.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/stage/stage.h"

namespace {

using namespace vantrel;
using namespace bench;

constexpr int kRounds = 30;  // blocks of each kind
constexpr int kBlock = 4;    // frames per block

// Images the sprites take in turn: 8, or GL_SPRITES_IMAGES (1 gives runs of
// one image, as a particle effect draws).
int imageCount() {
    const char* v = std::getenv("GL_SPRITES_IMAGES");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 8;
}

// The sprites without event handlers, taking imageCount() pictures in turn.
struct Scene : SpriteScene {
    Scene(ILayerFactory& layers, ISurfaceFactory& surfaces)
        : SpriteScene(layers, surfaces, imageCount(), false) {}
};

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Main-thread CPU time and wall time of one frame, in milliseconds.
struct Sample {
    double cpu = 0, wall = 0;
};
Sample measure(const std::function<void()>& frame) {
    const double c0 = seconds(CLOCK_THREAD_CPUTIME_ID), w0 = seconds(CLOCK_MONOTONIC);
    frame();
    return {1e3 * (seconds(CLOCK_THREAD_CPUTIME_ID) - c0), 1e3 * (seconds(CLOCK_MONOTONIC) - w0)};
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> cpu, wall;
    void add(const Sample& s) {
        cpu.push_back(s.cpu);
        wall.push_back(s.wall);
    }
};

// Runs the two ways in alternating blocks (after one warm-up block each),
// `rounds` blocks of each, the first of a pair taking turns, and returns
// their samples.
void alternate(const std::function<Sample()>& a, const std::function<Sample()>& b, Series& sa,
               Series& sb, int rounds = kRounds) {
    for (int i = 0; i < kBlock; ++i) {
        a();
        b();
    }
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            for (int i = 0; i < kBlock; ++i) sa.add(a());
            for (int i = 0; i < kBlock; ++i) sb.add(b());
        } else {
            for (int i = 0; i < kBlock; ++i) sb.add(b());
            for (int i = 0; i < kBlock; ++i) sa.add(a());
        }
    }
}

SDL_Window* openWindow(const char* title, Uint32 flags) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                            kHeight, flags | SDL_WINDOW_HIDDEN);
}

void BM_OpenGlBatching(benchmark::State& state) {
    SDL_Window* window = openWindow("gl sprites", SDL_WINDOW_OPENGL);
    if (!window) {
        state.SkipWithError("no OpenGL window (no X display?)");
        return;
    }
    {
        auto gl = std::make_shared<CGlRenderer>();
        if (gl->Init(window)) {
            state.SkipWithError(("OpenGL did not start: " + gl->GetErrorText()).c_str());
        } else {
            SDL_GL_SetSwapInterval(0);
            CGlLayerFactory layers(gl);
            CGlSurfaceFactory surfaces(gl);
            Scene scene(layers, surfaces);
            // Way 0: one draw call per layer; 1: batched, one image per call
            // (the form used on a software rasteriser); 2: batched, up to eight
            // images per call (the form used on a graphics device).
            uint64_t calls[3] = {0, 0, 0};
            auto frameWith = [&](int way) {
                return [&, way] {
                    gl->SetBatching(way > 0);
                    if (way > 0) gl->Batch()->SetImageSlots(way == 1 ? 1 : kGlImageSlots);
                    const uint64_t before = gl->DrawCalls();
                    const Sample s = measure([&] {
                        scene.move();
                        gl->RenderStart();
                        gl->Clear();
                        scene.root->ProcessDraw(CMatrix2D(), 255.0f);
                        gl->RenderEnd();
                    });
                    calls[way] = gl->DrawCalls() - before;
                    return s;
                };
            };
            Series series[3];
            for (auto _ : state) {
                alternate(frameWith(0), frameWith(1), series[0], series[1]);
                alternate(frameWith(0), frameWith(2), series[0], series[2]);
            }
            const char* names[3] = {"one", "batched1", "batched8"};
            double cpu[3], wall[3];
            for (int i = 0; i < 3; ++i) {
                cpu[i] = median(series[i].cpu);
                wall[i] = median(series[i].wall);
                state.counters[std::string("cpu_ms_") + names[i]] = cpu[i];
                state.counters[std::string("wall_ms_") + names[i]] = wall[i];
                state.counters[std::string("draws_") + names[i]] = double(calls[i]);
            }
            std::printf(
                "OpenGL on %s, %d sprites %dx%d (%d images in turn) at %dx%d, medians of "
                "%zu / %zu frames:\n",
                gl->GetDeviceName().c_str(), kSprites, kSpriteSize, kSpriteSize, imageCount(),
                kWidth, kHeight, series[0].cpu.size(), series[1].cpu.size());
            const char* labels[3] = {"one draw per layer (VANTREL_GL_BATCH=0)",
                                     "batched, 1 image per call", "batched, 8 images per call"};
            for (int i = 0; i < 3; ++i) {
                std::printf(
                    "  %-40s CPU %6.2f ms (%.2fx)  wall %7.2f ms (%.2fx)  %llu draw calls\n",
                    labels[i], cpu[i], cpu[0] / cpu[i], wall[i], wall[0] / wall[i],
                    static_cast<unsigned long long>(calls[i]));
            }
            std::printf("  (x: one-draw-per-layer time / this time)\n");
        }
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_OpenGlBatching)->Iterations(1)->Unit(benchmark::kMillisecond);

void setStageSettings() {
    CDynamicVariables::destroy();
    auto& dv = CDynamicVariables::instance();
    dv.setInt("ini.Width", kWidth);
    dv.setInt("ini.Height", kHeight);
    dv.setBool("ini.SideCut", false);
    dv.setString("ini.SidePicture", "");
    dv.setInt("ini.SurfaceCacheSize", 0);
    dv.setBool("ini.ForceSoftwareRender", false);
}

// A stage on its own window; `renderer` is the VANTREL_RENDERER value it is
// built under (null: left to the stage).
std::unique_ptr<CStage> makeStage(SDL_Window* window, const char* renderer) {
    if (renderer) {
        setenv("VANTREL_RENDERER", renderer, 1);
    } else {
        unsetenv("VANTREL_RENDERER");
    }
    auto stage = std::make_unique<CStage>(window, kWidth, kHeight);
    unsetenv("VANTREL_RENDERER");
    return stage;
}

void BM_DefaultBackEnd(benchmark::State& state) {
    setStageSettings();
    // Every frame composed (the sprites move anyway) and presented at once.
    setenv("VANTREL_COMPOSE_EVERY_FRAME", "1", 1);
    SDL_Window* windows[2] = {openWindow("default", SDL_WINDOW_OPENGL),
                              openWindow("software", SDL_WINDOW_OPENGL)};
    if (!windows[0] || !windows[1]) {
        state.SkipWithError("no window (no X display?)");
    } else {
        std::unique_ptr<CStage> stages[2] = {makeStage(windows[0], nullptr),
                                             makeStage(windows[1], "software")};
        std::unique_ptr<Scene> scenes[2];
        for (int i = 0; i < 2; ++i) {
            scenes[i] = std::make_unique<Scene>(*stages[i]->GetLayerFactory(),
                                                *stages[i]->GetSurfaceFactory());
            stages[i]->SetRootLayer(scenes[i]->root);
        }
        auto* gl = dynamic_cast<CGlRenderer*>(stages[0]->GetRenderer()->GetRenderer().get());
        if (gl) SDL_GL_SetSwapInterval(0);
        auto frameOf = [&](int i) {
            return [&, i] {
                return measure([&] {
                    scenes[i]->move();
                    stages[i]->Update();
                    stages[i]->Render();
                });
            };
        };
        Series chosen, software;
        // The frames are short: more of them.
        for (auto _ : state) alternate(frameOf(0), frameOf(1), chosen, software, 5 * kRounds);
        const double wall0 = median(chosen.wall), wall1 = median(software.wall);
        const double cpu0 = median(chosen.cpu), cpu1 = median(software.cpu);
        state.counters["wall_ms_default"] = wall0;
        state.counters["wall_ms_software"] = wall1;
        state.counters["wall_ratio"] = wall1 > 0 ? wall0 / wall1 : 0;
        state.counters["cpu_ms_default"] = cpu0;
        state.counters["cpu_ms_software"] = cpu1;
        std::printf(
            "Default back end (%s%s%s) against the software compositor, medians of %zu frames "
            "each:\n"
            "  default:  CPU %.2f ms, wall %.2f ms\n"
            "  software: CPU %.2f ms, wall %.2f ms\n"
            "  default / software: wall %.2fx\n",
            stages[0]->GetRenderer()->GetRenderer()->GetName(), gl ? " on " : "",
            gl ? gl->GetDeviceName().c_str() : "", chosen.wall.size(), cpu0, wall0, cpu1, wall1,
            wall0 / wall1);
        for (auto& s : stages) s.reset();
    }
    unsetenv("VANTREL_COMPOSE_EVERY_FRAME");
    for (SDL_Window* w : windows)
        if (w) SDL_DestroyWindow(w);
}
BENCHMARK(BM_DefaultBackEnd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
