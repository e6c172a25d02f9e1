// links: vantrel_graphics
// The layer tree at 1280x720 with 1,000 sprite layers (64x64, alpha) that all
// move every frame: whole frames (event pass, draw walk and pixels, present)
// through the software back end and through OpenGL (which needs an X display;
// under Xvfb it runs on Mesa's software rasteriser, so that figure is for
// information), and the per-frame tree walk alone (events with a hit test per
// layer, matrices and bounds, no pixels).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/sprite_scene.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/layer/layer_input.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/software_renderer.h"

namespace {

using namespace vantrel;
using namespace bench;

// The mouse rests in the middle of the screen, button up.
class RestingMouse : public ILayerInput {
  public:
    int GetMouseX() override { return kWidth / 2; }
    int GetMouseY() override { return kHeight / 2; }
    bool IsLeftPressed() override { return false; }
    bool IsLeftDown() override { return false; }
};

// The sprites with a rollover and a rollout handler each, so that the event
// pass hit-tests every one of them, under a mouse that rests.
struct Scene : SpriteScene {
    Scene(ILayerFactory& layers, ISurfaceFactory& surfaces)
        : SpriteScene(layers, surfaces, 8, true) {
        SetLayerInput(std::make_shared<RestingMouse>());
    }
    ~Scene() { SetLayerInput(nullptr); }

    void frameThrough(IGraphicRenderer& renderer) {
        move();
        root->ProcessEvents(CMatrix2D(), 255.0f);
        renderer.RenderStart();
        renderer.Clear();
        root->ProcessDraw(CMatrix2D(), 255.0f);
        renderer.RenderEnd();
    }
};

void reportFps(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SoftwareFrame(benchmark::State& state) {
    auto renderer = std::make_shared<CSoftwareRenderer>();
    renderer->SetHeadlessSize(kWidth, kHeight);
    if (renderer->Init(nullptr)) {
        state.SkipWithError("software back end did not start");
        return;
    }
    CLayerFactory layers(renderer);
    CSurfaceFactory surfaces;
    Scene scene(layers, surfaces);
    for (auto _ : state) scene.frameThrough(*renderer);
    reportFps(state);
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);

void BM_OpenGlFrame(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no SDL video (no X display?)");
        return;
    }
    SDL_Window* window =
        SDL_CreateWindow("layer tree", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                         kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    {
        auto renderer = std::make_shared<CGlRenderer>();
        if (renderer->Init(window)) {
            state.SkipWithError(("OpenGL did not start: " + renderer->GetErrorText()).c_str());
        } else {
            SDL_GL_SetSwapInterval(0);
            CGlLayerFactory layers(renderer);
            CGlSurfaceFactory surfaces(renderer);
            Scene scene(layers, surfaces);
            for (auto _ : state) scene.frameThrough(*renderer);
            reportFps(state);
        }
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_OpenGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0);

// Layers without a renderer: Draw still brings matrices and bounds up to date
// but touches no pixel.
class NoPixelsFactory : public ILayerFactory {
  public:
    LayerPtr Create() override { return std::make_shared<CLayer>(nullptr); }
};

void BM_TreeWalk(benchmark::State& state) {
    NoPixelsFactory layers;
    CSurfaceFactory surfaces;
    Scene scene(layers, surfaces);
    for (auto _ : state) {
        scene.move();
        scene.root->ProcessEvents(CMatrix2D(), 255.0f);
        scene.root->ProcessDraw(CMatrix2D(), 255.0f);
    }
    benchmark::DoNotOptimize(scene.events);
    state.counters["layers"] = kSprites;
}
BENCHMARK(BM_TreeWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
