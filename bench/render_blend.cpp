// links: vantrel_graphics pkg:pixman-1
// Software compositor speed on a 1920x1080 frame, one core: blends of each
// mode and instruction-set path, scaled and rotated draws, a whole frame of
// layers, with memcpy (memory bandwidth) and pixman (premultiplied colour,
// so speed only) as yardsticks. Ends with a table of Mpx/s and ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/blend.h"
#include "graphics/software/compose.h"
#include "graphics/software/software_renderer.h"

namespace {

using namespace vantrel;

constexpr int kW = 1920;
constexpr int kH = 1080;
// Items per frame: 1920 * 1080 = 2,073,600 pixels.
constexpr int64_t kPixels = int64_t(kW) * kH;

// Colour comes from the low 24 bits of each mt19937 draw. Alpha depends on alphaKind: 0 keeps the
// draw's top byte, 1 makes a disc, 2 makes it opaque. The seed makes the content repeatable.
std::shared_ptr<CSurface> makeSurface(int w, int h, int format, uint32_t seed, int alphaKind) {
    auto s = std::make_shared<CSurface>();
    s->Init(w, h, format, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = s->GetLine(y);
        for (int x = 0; x < w; ++x) {
            uint32_t v = rng();
            int a = int(v >> 24);
            if (alphaKind == 1) {  // sprite: an opaque-ish disc on ~10% of the area
                const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                // x and y are scaled to -1..1, so the disc is an ellipse covering pi * 0.13 / 4,
                // about 0.10 of the surface. Inside it, alpha is 128 plus a 0..127 value, giving
                // 128..255.
                a = dx * dx + dy * dy < 0.13 ? 128 + int(v >> 25) : 0;
            } else if (alphaKind == 2) {  // opaque
                a = 255;
            }
            v = (v & 0xFFFFFF) | uint32_t(a) << 24;
            // On a little-endian machine this puts alpha in the fourth byte of each pixel.
            std::memcpy(row + 4 * x, &v, 4);
        }
    }
    return s;
}

// dst is opaque, alpha has random alpha everywhere, sprite is mostly transparent and small is a
// 1280x720 source for scaling. These initialisers run once, on the first frames() call.
struct Frames {
    std::shared_ptr<CSurface> dst = makeSurface(kW, kH, ISurface::PIXEL_32, 1, 2);
    std::shared_ptr<CSurface> alpha = makeSurface(kW, kH, ISurface::PIXEL_32, 2, 0);
    std::shared_ptr<CSurface> sprite = makeSurface(kW, kH, ISurface::PIXEL_32, 3, 1);
    std::shared_ptr<CSurface> small = makeSurface(1280, 720, ISurface::PIXEL_32, 4, 0);
};

Frames& frames() {
    static Frames f;
    return f;
}

// When this returns false the run is already marked skipped, and the caller must return before
// touching the state loop.
bool levelUsable(benchmark::State& state, SimdLevel level) {
    if (SimdLevelSupported(level)) return true;
    state.SkipWithError("instruction set not available");
    return false;
}

void BM_Memcpy(benchmark::State& state) {
    Frames& f = frames();
    for (auto _ : state) {
        // This copies one frame's worth of bytes as the bandwidth yardstick; ClobberMemory forces
        // the stores to count.
        std::memcpy(f.dst->GetLine(0), f.alpha->GetLine(0), size_t(kPixels) * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// state.range(0): path; range(1): mode; range(2): opacity; range(3): 1 = sprite source.
void BM_Blend(benchmark::State& state) {
    // The path number is cast straight to SimdLevel; blendArgs passes 0 to 3.
    const SimdLevel level = SimdLevel(state.range(0));
    if (!levelUsable(state, level)) return;
    Frames& f = frames();
    CSurface& src = state.range(3) ? *f.sprite : *f.alpha;
    const BlendKernels& kernels = GetBlendKernels(level);
    for (auto _ : state) {
        BlendSurface(*f.dst, src, 0, 0, int(state.range(1)), int(state.range(2)), 0, kernels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetLabel(SimdLevelName(level));
}
// Five cases for each of four paths give 20 runs: normal at full and half opacity, normal over the
// sprite, add and multiply.
void blendArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"path", "mode", "opacity", "sprite"});
    for (int level = 0; level <= 3; ++level) {
        b->Args({level, LAYER_MODE_NORMAL, 255, 0});
        b->Args({level, LAYER_MODE_NORMAL, 128, 0});
        b->Args({level, LAYER_MODE_NORMAL, 255, 1});
        b->Args({level, LAYER_MODE_ADD, 255, 0});
        b->Args({level, LAYER_MODE_MULTIPLY, 255, 0});
    }
}
BENCHMARK(BM_Blend)->Apply(blendArgs)->Unit(benchmark::kMillisecond);

// A full transform and blend per frame, as when a layer's scale or rotation
// changes every frame. range(0): path; range(1): 0 = 1280x720 scaled by 1.5,
// 1 = full-screen image turned by 10 degrees about the centre.
void BM_TransformedDraw(benchmark::State& state) {
    const SimdLevel level = SimdLevel(state.range(0));
    if (!levelUsable(state, level)) return;
    Frames& f = frames();
    CMatrix2D m;
    CSurface* image;
    if (state.range(1) == 0) {
        image = f.small.get();
        m.Scale(1.5f, 1.5f);
    } else {
        image = f.alpha.get();
        m.Translate(kW / 2.0f, kH / 2.0f);
        // 10 degrees is about 0.1745 radians. Because of the translate, rotate, translate order,
        // the turn is about the frame's centre.
        m.Rotate(10.0f / 180.0f * 3.1415927f);
        m.Translate(-kW / 2.0f, -kH / 2.0f);
    }
    const CRect area = CRect::FromSize(0, 0, image->GetWidth(), image->GetHeight());
    // The matrix is fixed, so the bounds are computed once, outside the timed loop.
    const CRect bounds = ComputeLayerBounds(m, area.GetWidth(), area.GetHeight());
    // t starts empty. From the second iteration on, the previous result is handed back to
    // TransformImage.
    std::shared_ptr<CSurface> t;
    for (auto _ : state) {
        // The copy is refilled frame after frame, as a layer does.
        t = TransformImage(*image, nullptr, area, m, bounds, true, GetTransformKernels(level),
                           std::move(t));
        // The result is blended at the bounds' top left, at full opacity.
        BlendSurface(*f.dst, *t, bounds.GetLeft(), bounds.GetTop(), 0, 255, 0,
                     GetBlendKernels(level));
        benchmark::ClobberMemory();
    }
    // One frame's pixels are counted per iteration. For case 0 this matches the drawn area
    // exactly, since 1280 * 1.5 = 1920 and 720 * 1.5 = 1080.
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetLabel(SimdLevelName(level));
}
BENCHMARK(BM_TransformedDraw)
    ->ArgNames({"path", "rotated"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One frame through real layers on the headless software renderer (active
// path): an opaque background, three full-screen alpha layers and a 1800x300
// message window at opacity 200.
void BM_Frame(benchmark::State& state) {
    auto renderer = std::make_shared<CSoftwareRenderer>();
    // The headless size is set before Init.
    renderer->SetHeadlessSize(kW, kH);
    renderer->Init(nullptr);
    std::vector<std::shared_ptr<CLayer>> layers;
    auto add = [&](SurfacePtr image, int left, int top, int alpha) {
        auto l = std::make_shared<CLayer>(renderer);
        l->SetImage(std::move(image));
        l->SetLeft(left);
        l->SetTop(top);
        l->SetAlpha(alpha);
        layers.push_back(l);
    };
    add(makeSurface(kW, kH, ISurface::PIXEL_24, 10, 2), 0, 0, 255);
    for (uint32_t i = 0; i < 3; ++i)
        add(makeSurface(kW, kH, ISurface::PIXEL_32, 11 + i, 0), 0, 0, 255);
    // The window at (60, 760) ends at x = 1860 and y = 1060, inside the 1920x1080 frame.
    add(makeSurface(1800, 300, ISurface::PIXEL_32, 20, 0), 60, 760, 200);
    for (auto _ : state) {
        renderer->RenderStart();
        // Each layer gets the identity matrix and full opacity, so only its own position and alpha
        // apply.
        for (auto& l : layers) l->ProcessDraw(CMatrix2D(), 255.0f);
        renderer->RenderEnd();
        benchmark::ClobberMemory();
    }
    // Items are one frame's pixels even though five layers are drawn, so the rate is frames times
    // frame size.
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetLabel(SimdLevelName(ActiveSimdLevel()));
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

// pixman wraps the surface's own memory, using its pitch as the stride. This works only because
// the rows can be addressed from row 0 by that stride.
pixman_image_t* pixmanImage(CSurface& s, pixman_format_code_t format) {
    return pixman_image_create_bits(format, s.GetWidth(), s.GetHeight(),
                                    reinterpret_cast<uint32_t*>(s.GetLine(0)), s.GetPitch());
}

void BM_PixmanOver(benchmark::State& state) {
    Frames& f = frames();
    pixman_image_t* src = pixmanImage(*f.alpha, PIXMAN_a8r8g8b8);
    // The x8 destination format makes pixman ignore the destination's alpha byte.
    pixman_image_t* dst = pixmanImage(*f.dst, PIXMAN_x8r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);

void BM_PixmanBilinearScale(benchmark::State& state) {
    Frames& f = frames();
    pixman_image_t* src = pixmanImage(*f.small, PIXMAN_a8r8g8b8);
    pixman_image_t* dst = pixmanImage(*f.dst, PIXMAN_x8r8g8b8);
    pixman_transform_t t;
    // pixman's transform maps destination to source coordinates. A factor of 1280/1920 = 0.667
    // therefore stretches the 720p image to fill 1080p, the same 1.5 scale as BM_TransformedDraw
    // case 0.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1280.0 / kW),
                                pixman_double_to_fixed(720.0 / kH));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    // The images are released after the loop. The pixel memory stays with the surfaces.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanBilinearScale)->Unit(benchmark::kMillisecond);

// Keeps every run's rate for the closing table.
class RateReporter : public benchmark::ConsoleReporter {
  public:
    // Failed runs are dropped. Of the aggregates only the median is kept, while plain runs pass
    // through. Rates are stored in millions of items per second, and a name enters order the first
    // time it is seen, so the table follows run order.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // With repetitions only the median counts; without, the single run.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            const std::string name = r.run_name.str();
            if (!rates.count(name)) order.push_back(name);
            rates[name] = it->second.value / 1e6;
            // CPU time is in the run's own unit, milliseconds for every benchmark here.
            times[name] = r.GetAdjustedCPUTime();
        }
        // The console output is unchanged; this reporter only records on the side.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;  // Mpx/s
    std::map<std::string, double> times;  // CPU ms per frame (the machine is shared)
    std::vector<std::string> order;
};

// This returns the value of the first key, in map order, that starts with prefix (rfind at
// position 0 is a prefix test), or 0 when none does.
double find(const std::map<std::string, double>& m, const std::string& prefix) {
    for (const auto& [name, v] : m) {
        if (name.rfind(prefix, 0) == 0) return v;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The machine is shared: unless told otherwise, repeat each run and keep
    // the median.
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) {
        // The 23-character compare matches the flag with any value, so a user-given count is kept.
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
    }
    // Static char arrays give mutable strings that outlive Initialize, which takes char**.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(aggregatesOnly);
    }
    int count = int(args.size());
    // The trailing nullptr keeps the argv convention; count leaves it out.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A yardstick that was filtered out or skipped reads 0, and its ratio column then prints 0.
    const double memcpyRate = find(reporter.rates, "BM_Memcpy");
    const double over = find(reporter.rates, "BM_PixmanOver");
    const double bilinear = find(reporter.rates, "BM_PixmanBilinearScale");
    std::printf("\n%-62s %9s %8s %8s %8s\n", "run", "Mpx/s", "ms", "/memcpy", "/pixman");
    for (const std::string& name : reporter.order) {
        const double rate = reporter.rates[name];
        // Scaled and rotated runs are compared with pixman's bilinear scale, all others with its
        // plain OVER.
        const bool transformed = name.find("Transformed") != std::string::npos ||
                                 name.find("Bilinear") != std::string::npos;
        const double yardstick = transformed ? bilinear : over;
        std::printf("%-62s %9.1f %8.3f %8.2f %8.2f%s\n", name.c_str(), rate, reporter.times[name],
                    memcpyRate > 0 ? rate / memcpyRate : 0, yardstick > 0 ? rate / yardstick : 0,
                    transformed ? " (vs bilinear)" : "");
    }
    benchmark::Shutdown();
    return 0;
}
