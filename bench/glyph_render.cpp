// links: vantrel_text pkg:freetype2
// Glyph rendering at 24 px with shadow and outline: first-time renderGlyph
// of 2,000 distinct kanji from a font file (FreeType rasterising plus
// compositing into atlas pages), beside a bare FreeType render of the same
// glyphs in the same run (counter vs_bare = renderGlyph time / bare time,
// target at most 2), and cached renderGlyph lookups (target at least
// 10 million per second).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "file/file_factory.h"
#include "graphics/memory_surface.h"
#include "text/char_codes.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"
#include "text/glyph_compose.h"
#include "text/installed_fonts.h"

namespace {

using namespace vantrel;
using Clock = std::chrono::steady_clock;

// Each benchmark counts items per pass as this many glyphs; BM_FirstRenderGlyph skips itself
// unless kanjiCodes() really yields this many.
constexpr int kGlyphs = 2000;
// The pixel size given to FreeType, the renderer and the bare font, so all three rasterise the
// same glyph size.
constexpr uint8_t kSize = 24;

// The first 2,000 kanji of Shift_JIS (level 1 starts at 0x889F).
const std::vector<uint16_t>& kanjiCodes() {
    // The table is built once, on first call (the language makes this static initialisation
    // thread-safe), and every later call and benchmark reuses it.
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> out;
        // The loops stop at kGlyphs codes. If every code maps, lead 0x88 gives 94 codes (trail
        // 0x9F to 0xFC) and each later lead gives 188, so 2,000 is reached 26 codes into lead
        // 0x93.
        for (int lead = 0x88; lead <= 0x9F && int(out.size()) < kGlyphs; ++lead)
            for (int trail = 0x40; trail <= 0xFC && int(out.size()) < kGlyphs; ++trail) {
                // Lead byte high, trail byte low: lead 0x88 with trail 0x9F gives 0x889F.
                const auto code = uint16_t(lead << 8 | trail);
                // 0x7F is never a Shift_JIS trail byte. The lower bound only trims lead 0x88.
                // Codes that fontCodeToUnicode maps to 0 are left out, so the font is never asked
                // for unmapped characters.
                if (trail != 0x7F && code >= 0x889F && fontCodeToUnicode(code, 0) != 0)
                    out.push_back(code);
            }
        return out;
    }();
    return codes;
}

const std::string& fontFile() {
    // The lookup runs once and its path is shared by the renderer, the bare FreeType face and
    // BM_ComposeOnly. Whether a usable font was found is checked later, by each benchmark's own
    // setup.
    static const std::string file = [] {
        CInstalledFace face;
        findInstalledFont("ＭＳ ゴシック", 128, false, false, face);
        return face.file;
    }();
    return file;
}

// FreeType alone: the same face, size request and glyphs, rendered to coverage.
class CBareFreeType {
  public:
    // The whole font file is read into m_data because FT_New_Memory_Face reads from that buffer in
    // place, so it must stay alive until FT_Done_Face in the destructor.
    CBareFreeType() {
        FT_Init_FreeType(&m_library);
        std::FILE* f = std::fopen(fontFile().c_str(), "rb");
        if (f) {
            std::fseek(f, 0, SEEK_END);
            m_data.resize(size_t(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            // The size is cut down to what fread actually returned.
            m_data.resize(std::fread(m_data.data(), 1, m_data.size(), f));
            std::fclose(f);
        }
        FT_New_Memory_Face(m_library, m_data.data(), FT_Long(m_data.size()), 0, &m_face);
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        // FreeType sizes are 26.6 fixed point, so 24 px becomes 24 * 64 = 1536. A cell request
        // sets the full cell height rather than the em size.
        request.height = kSize * 64;
        if (m_face) FT_Request_Size(m_face, &request);
        // Character codes are converted to Unicode here, outside renderAll, so the timed loop does
        // only FreeType loading and rasterising.
        for (uint16_t code : kanjiCodes()) m_unicode.push_back(fontCodeToUnicode(code, 0));
    }
    ~CBareFreeType() {
        if (m_face) FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    bool ok() const { return m_face != nullptr; }
    // The summed bitmap row counts give the loop a result that DoNotOptimize can hold. Glyphs
    // FreeType fails to load add nothing and are not retried.
    long renderAll() {
        long ink = 0;
        for (uint32_t unicode : m_unicode) {
            if (FT_Load_Char(m_face, unicode, FT_LOAD_RENDER) == 0)
                ink += m_face->glyph->bitmap.rows;
        }
        return ink;
    }

  private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    std::vector<uint8_t> m_data;
    std::vector<uint32_t> m_unicode;
};

std::unique_ptr<CFontRenderer> makeRenderer() {
    auto font = std::make_shared<CFreeTypeFont>(std::make_shared<CVantrelPackFileFactory>());
    auto renderer = std::make_unique<CFontRenderer>(CFontRenderer::FontList{font},
                                                    std::make_shared<CSurfaceFactory>());
    renderer->setCharset(0);
    // A true result from setFont is taken as failure. The benchmarks turn the resulting null
    // renderer into a skip.
    if (renderer->setFont(fontFile(), 128, kSize, false, false, false, false)) return nullptr;
    // Shadow and outline make renderGlyph composite the same effects that BM_ComposeOnly applies
    // through its CGlyphStyle.
    renderer->setShadow(true);
    renderer->setOutline(true);
    return renderer;
}

void BM_FirstRenderGlyph(benchmark::State& state) {
    std::unique_ptr<CFontRenderer> renderer = makeRenderer();
    CBareFreeType bare;
    if (!renderer || !bare.ok() || kanjiCodes().size() != kGlyphs) {
        state.SkipWithError("no Japanese font file");
        return;
    }
    double renderSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        // Clearing the static caches is left out of the timing, so every pass measures first-time
        // renders of all 2,000 glyphs.
        state.PauseTiming();
        CFontRenderer::clearCaches();
        state.ResumeTiming();
        // A separate clock for the renderGlyph loop lets vs_bare compare two wall-clock sums taken
        // the same way.
        const auto start = Clock::now();
        for (uint16_t code : kanjiCodes()) {
            const auto cell = renderer->renderGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
            benchmark::DoNotOptimize(cell.x);
        }
        renderSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // The bare render runs with the framework's timing paused, so the reported time covers
        // renderGlyph alone. Its own clock still adds the bare render to bareSeconds.
        state.PauseTiming();
        const auto bareStart = Clock::now();
        benchmark::DoNotOptimize(bare.renderAll());
        bareSeconds += std::chrono::duration<double>(Clock::now() - bareStart).count();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    // For example, 0.08 s over 2 iterations gives 0.08e6 / (2 * 2000) = 20 us per glyph.
    state.counters["us_per_glyph"] = renderSeconds * 1e6 / (double(state.iterations()) * kGlyphs);
    state.counters["bare_us_per_glyph"] =
        bareSeconds * 1e6 / (double(state.iterations()) * kGlyphs);
    // For example, 40 ms of renderGlyph against 25 ms bare gives 1.6, within the target of 2.
    state.counters["vs_bare"] = renderSeconds / bareSeconds;
}
BENCHMARK(BM_FirstRenderGlyph)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareFreeTypeRender(benchmark::State& state) {
    CBareFreeType bare;
    if (!bare.ok()) {
        state.SkipWithError("no Japanese font file");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(bare.renderAll());
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_BareFreeTypeRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Compositing alone (shadow, outline mask, body) of the same glyphs, from
// copies of their coverage images into a reused cell buffer.
void BM_ComposeOnly(benchmark::State& state) {
    auto font = std::make_shared<CFreeTypeFont>(std::make_shared<CVantrelPackFileFactory>());
    // A true result from create is taken as failure, as with setFont.
    if (font->create(fontFile(), 128, kSize, false, false)) {
        state.SkipWithError("no Japanese font file");
        return;
    }
    struct Glyph {
        CGlyphBitmap bitmap;
        std::vector<uint8_t> pixels;
    };
    std::vector<Glyph> glyphs;
    for (uint16_t code : kanjiCodes()) {
        Glyph g;
        // A glyph getGlyph fails on is skipped, so the set can hold fewer than 2,000 glyphs. That
        // is why items are counted from glyphs.size().
        if (font->getGlyph(code, g.bitmap)) continue;
        // Only width bytes of each row are copied, dropping any padding beyond the width within
        // pitch, so the copy is tightly packed.
        for (int y = 0; y < g.bitmap.rows; ++y)
            g.pixels.insert(g.pixels.end(), g.bitmap.pixels + long(y) * g.bitmap.pitch,
                            g.bitmap.pixels + long(y) * g.bitmap.pitch + g.bitmap.width);
        // The pitch now matches the packed copy.
        g.bitmap.pitch = g.bitmap.width;
        glyphs.push_back(std::move(g));
    }
    CGlyphStyle style;
    style.shadow = style.outline = true;
    style.color = 0xFFFFFF;
    style.outlineColor = 0x404040;
    std::vector<uint8_t> cell, mask;
    std::vector<uint8_t*> rows;
    for (auto _ : state) {
        for (Glyph& g : glyphs) {
            // The bitmap is pointed at its own copy here, after the glyphs vector has stopped
            // growing.
            g.bitmap.pixels = g.pixels.data();
            // For example, advance 24 and cellHeight 24 give a 27x27 cell, which is 27 * 27 * 4 =
            // 2916 bytes.
            const int w = g.bitmap.advance + 3, h = g.bitmap.cellHeight + 3;
            // The buffer is zeroed for each glyph, so each composition starts from an empty cell,
            // as a freshly rendered glyph would.
            cell.assign(size_t(w) * h * 4, 0);
            rows.resize(size_t(h));
            // Row pointers step by w * 4 bytes, one four-byte pixel per column. mask is handed to
            // every call and reused.
            for (int y = 0; y < h; ++y) rows[y] = cell.data() + size_t(w) * 4 * y;
            composeGlyph(g.bitmap, style, rows.data(), w, h, mask);
            benchmark::DoNotOptimize(cell.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CachedRenderGlyph(benchmark::State& state) {
    std::unique_ptr<CFontRenderer> renderer = makeRenderer();
    if (!renderer) {
        state.SkipWithError("no Japanese font file");
        return;
    }
    // One untimed pass fills the cache, and its size is recorded, so every timed renderGlyph
    // should be a lookup only.
    CFontRenderer::clearCaches();
    for (uint16_t code : kanjiCodes()) renderer->renderGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
    const size_t cached = CFontRenderer::glyphCacheSize();
    for (auto _ : state) {
        for (uint16_t code : kanjiCodes()) {
            const auto cell = renderer->renderGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
            benchmark::DoNotOptimize(cell.surface.get());
        }
    }
    // If the cache grew during the timed loop, some lookup rendered again, and the run is marked
    // as an error.
    if (CFontRenderer::glyphCacheSize() != cached) state.SkipWithError("cache missed");
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_CachedRenderGlyph)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
