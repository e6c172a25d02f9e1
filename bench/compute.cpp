// links: vantrel_variable vantrel_base
// Evaluations per second of typical tag-parameter expressions against a store
// of 10,000 variables.
#include <benchmark/benchmark.h>

#include <string>

#include "variable/vantrel_variables.h"

namespace {

using vantrel::CVantrelVariables;

// Times how fast the variable store evaluates expression strings of the kind tag parameters carry.
// store() builds one shared store on first use, and each benchmark hands it an expression through
// evaluate(), which calls compute in the timed loop, counts one item per call and labels the run
// with the result.
CVantrelVariables& store() {
    static CVantrelVariables* variables = [] {
        auto* s = new CVantrelVariables;
        s->addQuoteCharacter('\'');
        // Odd n get numbers and even n get strings, so v.10 and v.20 used below hold "text 10" and
        // "text 20".
        for (int n = 0; n < 9990; ++n) {
            const std::string name = "v." + std::to_string(n);
            if (n % 2) {
                s->setNumber(name, n);
            } else {
                s->setString(name, "text " + std::to_string(n));
            }
        }
        // Values the expressions below name; with i at 2, a.(i+1).x selects a.3.x, which holds
        // "abc".
        s->setNumber("f.count", 41);
        s->setNumber("i", 2);
        s->setNumber("b", 2);
        s->setString("a.3.x", "abc");
        s->setNumber("x", 17);
        s->setNumber("y", 300);
        s->setNumber("z", 9);
        s->setNumber("w", 1000);
        s->setNumber("v", 64);
        return s;
    }();
    return *variables;
}

void evaluate(benchmark::State& state, const char* text) {
    CVantrelVariables& s = store();
    for (auto _ : state) {
        std::string result = s.compute(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    // Evaluated once more outside the timed loop so that the report shows the expression's result.
    state.SetLabel(s.compute(text));
}

void BM_Name(benchmark::State& state) {
    evaluate(state, "f.count");
}
void BM_NamePlusOne(benchmark::State& state) {
    evaluate(state, "f.count + 1");
}
void BM_IndexedComparison(benchmark::State& state) {
    evaluate(state, "a.(i+1).x == 'abc' && b < 3");
}
// 31 tokens: 14 operands, 13 operators, 4 parentheses.
void BM_Arithmetic30(benchmark::State& state) {
    evaluate(state, "1 + x * 2 - (y / 3) % 7 + 12 * (z - 4) + w - 5 * 6 + v / 2");
}
void BM_StringConcatenation(benchmark::State& state) {
    evaluate(state, "v.10 + ' and ' + v.20 + ' (' + f.count + ')'");
}

}  // namespace

BENCHMARK(BM_Name);
BENCHMARK(BM_NamePlusOne);
BENCHMARK(BM_IndexedComparison);
BENCHMARK(BM_Arithmetic30);
BENCHMARK(BM_StringConcatenation);
BENCHMARK_MAIN();
