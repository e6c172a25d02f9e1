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

#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/layer/layer_input.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/software_renderer.h"

namespace {

using namespace vantrel;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 1000;
constexpr int kSpriteSize = 64;

// A soft disc: opaque centre, transparent corners, a blended rim.
void paintSprite(ISurface& s, uint32_t colour) {
    for (int y = 0; y < kSpriteSize; ++y) {
        uint8_t* row = s.GetLine(y);
        for (int x = 0; x < kSpriteSize; ++x) {
            const double dx = x - 31.5, dy = y - 31.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            const int a = d < 24 ? 255 : d < 32 ? int(255 * (32 - d) / 8) : 0;
            const uint32_t v = (colour & 0xFFFFFF) | uint32_t(a) << 24;
            std::memcpy(row + 4 * x, &v, 4);
        }
    }
}

// The mouse rests in the middle of the screen, button up.
class RestingMouse : public ILayerInput {
  public:
    int GetMouseX() override { return kWidth / 2; }
    int GetMouseY() override { return kHeight / 2; }
    bool IsLeftPressed() override { return false; }
    bool IsLeftDown() override { return false; }
};

// 1,000 sprites under one container, each with a rollover and a rollout
// handler so that the event pass hit-tests every one of them.
struct Scene {
    std::shared_ptr<CVantrelLayer> root = std::make_shared<CVantrelLayer>();
    std::vector<VantrelLayerPtr> sprites;
    std::vector<int> x0, y0, vx, vy;
    int frame = 0;
    int events = 0;

    Scene(ILayerFactory& layers, ISurfaceFactory& surfaces) {
        SetLayerInput(std::make_shared<RestingMouse>());
        std::mt19937 rng(7);
        std::vector<SurfacePtr> images;
        for (int i = 0; i < 8; ++i) {
            SurfacePtr s = surfaces.Create();
            s->Init(kSpriteSize, kSpriteSize, ISurface::PIXEL_32, 0);
            paintSprite(*s, rng());
            images.push_back(s);
        }
        for (int i = 0; i < kSprites; ++i) {
            LayerPtr layer = layers.Create();
            layer->SetImage(images[i % images.size()]);
            layer->SetEventHandler(ILayer::EVENT_ROLLOVER, [this] { ++events; });
            layer->SetEventHandler(ILayer::EVENT_ROLLOUT, [this] { ++events; });
            auto node = std::make_shared<CVantrelLayer>(layer, nullptr);
            char name[16];
            std::snprintf(name, sizeof name, "s%04d", i);
            root->Set(std::string("sprites.") + name, node);
            sprites.push_back(node);
            x0.push_back(int(rng() % kWidth) - kSpriteSize / 2);
            y0.push_back(int(rng() % kHeight) - kSpriteSize / 2);
            vx.push_back(int(rng() % 7) - 3);
            vy.push_back(int(rng() % 7) - 3);
        }
        root->Commit();
    }
    ~Scene() { SetLayerInput(nullptr); }

    void move() {
        ++frame;
        for (int i = 0; i < kSprites; ++i) {
            sprites[i]->SetLeft(wrap(x0[i] + vx[i] * frame, kWidth));
            sprites[i]->SetTop(wrap(y0[i] + vy[i] * frame, kHeight));
        }
    }
    static int wrap(int v, int range) {
        const int span = range + kSpriteSize;
        return ((v + kSpriteSize) % span + span) % span - kSpriteSize;
    }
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
