// links: vantrel_script vantrel_base vantrel_debug
//
// Parses a generated 10 MB Shift_JIS scenario (text lines, tags with
// parameters, labels, line tags, comments, directives) and reports the speed
// (bytes_per_second) and the memory the parse needs relative to the text size:
//   peak_x     - highest heap use during one parse (parser, blocks, labels,
//                temporary strings) divided by the text size;
//   retained_x - heap held by the finished block list and label index
//                divided by the text size.
// Heap use is counted by replacing the global allocation functions: every
// live allocation counts with its usable size plus the allocator's 8-byte
// chunk header. The text buffer itself is allocated before counting starts.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "base/charset.h"
#include "base/ini.h"
#include "script/vantrel_parser.h"

namespace {

size_t g_current = 0;
size_t g_peak = 0;
bool g_counting = false;  // off while timing: the count costs time of its own

void* countedAlloc(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (!g_counting) return p;
    g_current += malloc_usable_size(p) + 8;
    if (g_current > g_peak) g_peak = g_current;
    return p;
}

void countedFree(void* p) {
    if (!p) return;
    if (g_counting) g_current -= malloc_usable_size(p) + 8;
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    return countedAlloc(size);
}
void* operator new[](size_t size) {
    return countedAlloc(size);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    countedFree(p);
}

namespace {

using namespace vantrel;

// A random Shift_JIS character: hiragana, katakana (many with trail bytes
// 0x40, 0x5B, 0x5C, 0x5D) or a kanji.
void appendJapanese(std::string& out, std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 9);
    int kind = pick(rng);
    int code;
    if (kind < 5) {
        code = std::uniform_int_distribution<int>(0x829F, 0x82F1)(rng);
    } else if (kind < 7) {
        code = std::uniform_int_distribution<int>(0x8340, 0x8396)(rng);
        if (code == 0x837F) code = 0x835C;
    } else {
        int lead = std::uniform_int_distribution<int>(0x88, 0x97)(rng);
        int trail = std::uniform_int_distribution<int>(0x40, 0xFC)(rng);
        if (trail == 0x7F) trail = 0x5D;
        code = lead << 8 | trail;
    }
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

void appendSentence(std::string& out, std::mt19937& rng, int minChars, int maxChars) {
    int n = std::uniform_int_distribution<int>(minChars, maxChars)(rng);
    for (int i = 0; i < n; ++i) {
        appendJapanese(out, rng);
        if (i % 11 == 10) out += "\x81\x41";  // 、
    }
    out += "\x81\x42";  // 。
}

std::string generateScenario(size_t size) {
    std::mt19937 rng(7);
    std::string text =
        "; generated scenario\n"
        "[&scpsupport mode=add char=\x81\x76 command=@]\n"
        "[&autoinsert target=blankline command=\"[r]\"]\n";
    std::uniform_int_distribution<int> pick(0, 99);
    int scene = 0;
    while (text.size() < size) {
        int kind = pick(rng);
        char buffer[128];
        if (kind < 3) {
            std::snprintf(buffer, sizeof buffer, "*scene%d\n", scene++);
            text += buffer;
        } else if (kind < 10) {
            std::snprintf(buffer, sizeof buffer, "[lyc id=bg file=bg%03d left=0 top=0]\n",
                          kind * 37 % 1000);
            text += buffer;
        } else if (kind < 15) {
            std::snprintf(buffer, sizeof buffer, "bg sky%02d.png,%d\n", kind, kind * 100);
            text += buffer;
        } else if (kind < 19) {
            text += "[wait time=500]\n";
        } else if (kind < 21) {
            text += "[jump file=\"scene 2\" label=start]\n";
        } else if (kind < 23) {
            text += "// a note for the author\n";
        } else if (kind < 26) {
            text += "\n";
        } else if (kind < 45) {
            text += "\x81\x75";  // 「
            appendSentence(text, rng, 8, 30);
            text += "\x81\x76\n";  // 」
        } else if (kind < 60) {
            appendSentence(text, rng, 10, 25);
            text += "[r]";
            appendSentence(text, rng, 5, 20);
            text += "@\n";
        } else {
            appendSentence(text, rng, 10, 35);
            text += '\n';
        }
    }
    return text;
}

const std::string& scenario() {
    static const std::string text = generateScenario(10 * 1024 * 1024);
    return text;
}

std::shared_ptr<const CIni> tagIni() {
    static const char ini[] = "[bg]\n0=file\n1=time\n";
    static auto sections = [] {
        auto parsed = std::make_shared<CIni>(kShiftJis);
        parsed->parse(ini, sizeof ini - 1);
        return std::shared_ptr<const CIni>(parsed);
    }();
    return sections;
}

void BM_ParseShiftJisScenario(benchmark::State& state) {
    const std::string& text = scenario();
    auto ini = tagIni();

    // One measured parse for the memory figures.
    size_t blocks = 0;
    size_t labels = 0;
    {
        g_counting = true;
        size_t base = g_current;
        g_peak = g_current;
        CVantrelParser parser(ini);
        parser.setText(text.c_str(), kShiftJis);
        parser.parse();
        size_t retained = g_current - base;
        size_t peak = g_peak - base;
        blocks = parser.blocks().size();
        labels = parser.labels().size();
        state.counters["peak_x"] = static_cast<double>(peak) / text.size();
        state.counters["retained_x"] = static_cast<double>(retained) / text.size();
    }
    g_counting = false;

    // Timed: reading the file into blocks and labels. Dropping them again is
    // not part of loading (the engine keeps them cached), so it is left out.
    for (auto _ : state) {
        auto parser = std::make_unique<CVantrelParser>(ini);
        parser->setText(text.c_str(), kShiftJis);
        parser->parse();
        benchmark::DoNotOptimize(parser->blocks().size());
        state.PauseTiming();
        parser.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / (1024 * 1024);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["labels"] = static_cast<double>(labels);
}
BENCHMARK(BM_ParseShiftJisScenario)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

// `bench_script_parse --write-game FOLDER MB` writes a game of one generated
// scenario of MB megabytes (main.iet, stopping at its first line) with its
// tag.ini, for timing a whole engine start on a big game.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--write-game") {
        const std::string folder = argv[2];
        const size_t bytes = static_cast<size_t>(std::atof(argv[3]) * 1024 * 1024);
        std::FILE* main = std::fopen((folder + "/main.iet").c_str(), "wb");
        std::FILE* ini = std::fopen((folder + "/tag.ini").c_str(), "wb");
        if (!main || !ini) {
            std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
            return 1;
        }
        const std::string text = "[stop]\n" + generateScenario(bytes);
        std::fwrite(text.data(), 1, text.size(), main);
        std::fputs("[bg]\n0=file\n1=time\n", ini);
        std::fclose(main);
        std::fclose(ini);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
