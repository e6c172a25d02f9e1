// links: vantrel_stage
// A running rule wipe on a 1920x1080 game, software back end, one core: the
// wipe mask alone (vague 64), a whole frame of the wipe (the old picture,
// the mask and the masked overlay) and, to subtract, the same frame without
// a transition. The wipe's own cost per frame is wipe frame - plain frame;
// the target is 4 ms. With an X display the two frames are measured with
// the OpenGL back end too (the GPU's work waited for with glFinish; under
// Xvfb that is Mesa's llvmpipe, a CPU rasteriser).
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "base/dynamic_variables.h"
#include "graphics/layer/layer.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/wipe_mask.h"
#include "graphics/stage/stage.h"

namespace {

using namespace vantrel;

constexpr int kW = 1920;
constexpr int kH = 1080;

SurfacePtr noise(int format, uint32_t seed) {
    auto s = std::make_shared<CSurface>();
    s->Init(kW, kH, format, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = s->GetLine(y);
        for (int x = 0; x < kW * s->GetBytesPerPixel(); ++x) row[x] = uint8_t(rng());
    }
    return s;
}

struct WipeStage {
    explicit WipeStage(SDL_Window* window = nullptr) {
        CDynamicVariables::destroy();
        auto& dv = CDynamicVariables::instance();
        dv.setInt("ini.Width", kW);
        dv.setInt("ini.Height", kH);
        stage = std::make_unique<CStage>(window, kW, kH);
        root = std::make_shared<CVantrelLayer>();
        stage->SetRootLayer(root);
        root->Set("bg",
                  std::make_shared<CVantrelLayer>(layer(noise(ISurface::PIXEL_24, 1)), nullptr));
        root->Commit();
        root->Set("bg",
                  std::make_shared<CVantrelLayer>(layer(noise(ISurface::PIXEL_24, 2)), nullptr));
    }
    LayerPtr layer(SurfacePtr image) {
        LayerPtr l = stage->GetLayerFactory()->Create();
        l->SetImage(std::move(image));
        return l;
    }
    std::unique_ptr<CStage> stage;
    std::shared_ptr<CVantrelLayer> root;
};

void BM_WipeMask(benchmark::State& state) {
    SurfacePtr rule = noise(ISurface::PIXEL_8, 3);
    CSurface mask;
    mask.Init(kW, kH, ISurface::PIXEL_8, 0);
    int progress = -64;
    for (auto _ : state) {
        ComputeWipeMask(mask, *rule, progress, 64);
        progress = progress >= 319 ? -64 : progress + 5;
        benchmark::DoNotOptimize(mask.GetLine(0));
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_WipeMask)->Unit(benchmark::kMillisecond);

void BM_WipeFrame(benchmark::State& state) {
    WipeStage w;
    w.stage->BeginRuleWipe(noise(ISurface::PIXEL_8, 3), 64);
    int progress = -64;
    for (auto _ : state) {
        w.stage->SetTransitionProgress(progress);
        w.stage->Render();
        progress = progress >= 319 ? -64 : progress + 5;
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_WipeFrame)->Unit(benchmark::kMillisecond);

void BM_PlainFrame(benchmark::State& state) {
    WipeStage w;
    for (auto _ : state) w.stage->Render();
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

// A 1920x1080 OpenGL window, or null (with the reason set) when there is none.
SDL_Window* glWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no X display");
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kW, kH, SDL_WINDOW_OPENGL);
    if (!window) state.SkipWithError(SDL_GetError());
    return window;
}

void BM_GlWipeFrame(benchmark::State& state) {
    SDL_Window* window = glWindow(state);
    if (!window) return;
    {
        WipeStage w(window);
        if (w.stage->IsSoftwareRenderer()) {
            state.SkipWithError("OpenGL 3.3 is not available");
        } else {
            w.stage->BeginRuleWipe(noise(ISurface::PIXEL_8, 3), 64);
            int progress = -64;
            for (auto _ : state) {
                w.stage->SetTransitionProgress(progress);
                w.stage->Render();
                glFinish();
                progress = progress >= 319 ? -64 : progress + 5;
            }
        }
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_GlWipeFrame)->Unit(benchmark::kMillisecond);

void BM_GlPlainFrame(benchmark::State& state) {
    SDL_Window* window = glWindow(state);
    if (!window) return;
    {
        WipeStage w(window);
        if (w.stage->IsSoftwareRenderer()) {
            state.SkipWithError("OpenGL 3.3 is not available");
        } else {
            for (auto _ : state) {
                w.stage->Render();
                glFinish();
            }
        }
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_GlPlainFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
