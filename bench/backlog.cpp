// links: vantrel_save vantrel_message vantrel_text_layout vantrel_text vantrel_graphics
// vantrel_tween Entering the backlog: the newest page, 400 characters of Japanese prose with a ruby
// group every 20 characters and a voice item, laid out again in a 1280x720 message layer from its
// recorded blocks and font states, glyphs cached. Target: within one frame (2 ms or less on one
// core).
#include "save/backlog.h"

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

const std::string kProse =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"
    "「吾輩はここで始めて人間というものを見た。」しかもあとで聞くとそれは書生という"
    "人間中で一番獰悪な種族であったそうだ。";

// Character `i` of the prose repeated (UTF-8: 3 bytes each).
std::string character(size_t i) {
    return kProse.substr((i * 3) % kProse.size(), 3);
}

// 400 characters: runs of 18 plain characters, then a ruby group of two
// base characters with four ruby characters; the first sentence is voiced.
CBackLog::BlockList pageBlocks() {
    CBackLog::BlockList blocks;
    blocks.emplace_back("voice", CScriptBlock::ParamMap{{"id", "v"}, {"file", "v001"}}, 1);
    size_t next = 0;
    while (next < 400) {
        std::string run;
        for (int i = 0; i < 18 && next < 400; ++i) run += character(next++);
        blocks.emplace_back("print", "data", run, 1);
        if (blocks.size() == 2) blocks.emplace_back("/voice", 1);
        if (next >= 400) break;
        blocks.emplace_back("ruby", "text", "ふりがな", 1);
        blocks.emplace_back("print", "data", character(next) + character(next + 1), 1);
        next += 2;
        blocks.emplace_back("/ruby", 1);
    }
    return blocks;
}

std::shared_ptr<CLinkableTextRenderer> makeRenderer() {
    auto fonts = std::make_shared<CFontRenderer>(
        CFontRenderer::FontList{std::make_shared<CFontconfigFont>()},
        std::make_shared<CSurfaceFactory>());
    auto text = std::make_shared<CLinkableTextRenderer>(
        fonts, std::make_shared<CLayerFactory>(nullptr), std::make_shared<CSurfaceFactory>());
    text->setCharset(2);
    return text;
}

void BM_EnterBacklogFullPage(benchmark::State& state) {
    auto layer = makeRenderer();
    CProperty p = layer->getProperty();
    p.width = 1280;
    p.height = 720;
    p.size = 24;
    p.rubysize = 10;
    p.spacetop = 10;
    CBackLog backlog([](const CScriptBlock&) {});
    const CBackLog::BlockList blocks = pageBlocks();
    backlog.addPage({CFontProperty(p)}, blocks, true, "");
    // The first pass fills the glyph cache; the whole page must fit.
    if (backlog.enterBacklog(layer)) {
        state.SkipWithError("refused");
        return;
    }
    const int shown = layer->getMaxLineWidth();
    if (shown <= 0 || layer->getLineIndex() < 7) {
        state.SkipWithError("page did not fit");
        return;
    }
    backlog.leaveBacklog();
    for (auto _ : state) {
        backlog.enterBacklog(layer);
        state.PauseTiming();
        backlog.leaveBacklog();
        UpdateTweens(0);
        state.ResumeTiming();
    }
    state.counters["chars"] = 400;
}
BENCHMARK(BM_EnterBacklogFullPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
