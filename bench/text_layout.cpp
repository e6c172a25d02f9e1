// links: vantrel_text_layout vantrel_text vantrel_graphics vantrel_tween
// Text layout with glyphs cached: laying out and showing (one fade-in tween
// per character) a 2,000-character Japanese page, reported as characters per
// second; laying out one 200-character page, target under 1 ms per page.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween_registry.h"
#include "text/font_renderer.h"
#include "text/fontconfig_font.h"
#include "text/layout/linkable_text_renderer.h"

namespace {

using namespace vantrel;

// Prose with kanji, kana, punctuation and brackets, so that the line-break
// rules have work to do.
const std::string kProse =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"
    "「吾輩はここで始めて人間というものを見た。」しかもあとで聞くとそれは書生という"
    "人間中で一番獰悪な種族であったそうだ。";

// The first `count` characters of the prose repeated (UTF-8: 3 bytes each).
std::string page(size_t count) {
    std::string out;
    while (out.size() < count * 3) out += kProse;
    out.resize(count * 3);
    return out;
}

std::shared_ptr<CLinkableTextRenderer> makeRenderer(int width, int height) {
    auto fonts = std::make_shared<CFontRenderer>(
        CFontRenderer::FontList{std::make_shared<CFontconfigFont>()},
        std::make_shared<CSurfaceFactory>());
    auto text = std::make_shared<CLinkableTextRenderer>(
        fonts, std::make_shared<CLayerFactory>(nullptr), std::make_shared<CSurfaceFactory>());
    text->setCharset(2);
    text->setIndent({{"「", "」"}}, false);
    CProperty p = text->getProperty();
    p.width = width;
    p.height = height;
    p.size = 24;
    p.rubysize = 10;
    text->setProperty(p);
    return text;
}

void BM_LayoutAndShowPage(benchmark::State& state) {
    const size_t count = size_t(state.range(0));
    const std::string text = page(count);
    auto renderer = makeRenderer(1280, 1 << 20);
    CTweenInfo fade;
    fade.param = CTweenInfo::PARAM_ALPHA;
    fade.diff = -255;
    fade.msec = 300;
    fade.delay = 10;
    // The first pass fills the glyph cache.
    const int r = renderer->addText(text);
    if (r < 0) {
        state.SkipWithError("page did not fit");
        return;
    }
    renderer->clear();
    for (auto _ : state) {
        renderer->addText(text);
        renderer->showNew({fade}, false);
        state.PauseTiming();
        renderer->finishShow();
        renderer->clear();
        UpdateTweens(0);  // drops the finished tweens
        state.ResumeTiming();
    }
    state.counters["chars_per_s"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LayoutAndShowPage)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LayoutPage(benchmark::State& state) {
    const size_t count = size_t(state.range(0));
    const std::string text = page(count);
    auto renderer = makeRenderer(640, 480);
    if (renderer->addText(text) < 0) {
        state.SkipWithError("page did not fit");
        return;
    }
    renderer->clear();
    for (auto _ : state) {
        renderer->addText(text);
        renderer->layout();
        renderer->clear();
    }
    state.counters["chars_per_s"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LayoutPage)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
