// links: vantrel_stage
// A frame of a still screen at a click wait (1920x1080: an opaque
// background, a message window with alpha, eight sprites): composed every
// frame as before, and skipped because nothing changed. Ends with the
// before/after ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "base/dynamic_variables.h"
#include "graphics/layer/display_container.h"
#include "graphics/layer/layer.h"
#include "graphics/stage/stage.h"

namespace {
using namespace vantrel;

constexpr int kW = 1920;
constexpr int kH = 1080;

// Creates a surface of the given pixel format and fills it with one BGRA value between Lock and
// Unlock.
SurfacePtr solid(CStage& stage, int w, int h, uint32_t bgra, int format) {
    SurfacePtr s = stage.GetSurfaceFactory()->Create();
    s->Init(w, h, format, 0);
    s->Lock();
    s->Fill(bgra);
    s->Unlock();
    return s;
}

// A root that draws its children in order (the stage only needs a container).
class CRoot : public CDisplayObject, public IDisplayContainer {
  public:
    size_t GetChildCount() const override { return children.size(); }
    // Children are drawn in vector order, so later layers are painted over earlier ones.
    void Draw(const CMatrix2D& matrix, float opacity, int) override {
        for (auto& child : children) child->ProcessDraw(matrix, opacity);
    }
    std::vector<LayerPtr> children;
};

void BM_StillFrame(benchmark::State& state) {
    // These values are set before CStage is constructed: 1920x1080, no side cut or side picture, a
    // surface cache size of 0, and software rendering forced.
    auto& dv = CDynamicVariables::instance();
    dv.setInt("ini.Width", kW);
    dv.setInt("ini.Height", kH);
    dv.setBool("ini.SideCut", false);
    dv.setString("ini.SidePicture", "");
    dv.setInt("ini.SurfaceCacheSize", 0);
    dv.setBool("ini.ForceSoftwareRender", true);
    CStage stage(nullptr, kW, kH);
    auto root = std::make_shared<CRoot>();
    auto add = [&](SurfacePtr image, int x, int y) {
        LayerPtr layer = stage.GetLayerFactory()->Create();
        layer->SetImage(std::move(image));
        layer->SetLeft(x);
        layer->SetTop(y);
        root->children.push_back(layer);
    };
    // The opaque 24-bit background is added first, so it sits under everything.
    add(solid(stage, kW, kH, 0xFF336699, ISurface::PIXEL_24), 0, 0);
    for (int i = 0; i < 8; ++i)
        add(solid(stage, 300, 500, 0xC0AA7733, ISurface::PIXEL_32), 100 + i * 200, 200);
    // The translucent message window is added last, so it is drawn on top.
    add(solid(stage, 1800, 300, 0xA0000000, ISurface::PIXEL_32), 60, 760);
    stage.SetRootLayer(root);
    // Argument 0 composes every frame. Argument 1 lets the stage skip frames in which nothing
    // changed.
    stage.SetSkipUnchangedFrames(state.range(0) != 0);
    // Four untimed renders let the stage settle, so in the skipping case the timed frames all see
    // an unchanged screen.
    for (int i = 0; i < 4; ++i) stage.Render();
    for (auto _ : state) stage.Render();
    state.SetLabel(state.range(0) ? "unchanged frames skipped" : "every frame composed");
}
BENCHMARK(BM_StillFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class TimeReporter : public benchmark::ConsoleReporter {
  public:
    // Only per-iteration runs are recorded, keyed by benchmark name, so aggregates cannot
    // overwrite them.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double before = reporter.times["BM_StillFrame/0"];
    const double after = reporter.times["BM_StillFrame/1"];
    // A missing run reads back from the map as 0, so this check prevents a division by zero. For
    // example, 8000 us composed against 2 us skipped prints 4000x.
    if (before > 0 && after > 0)
        std::printf("\nstill frame: %.1f us composed, %.3f us skipped; before/after %.0fx\n",
                    before, after, before / after);
    benchmark::Shutdown();
    return 0;
}
