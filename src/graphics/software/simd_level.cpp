/*
 * Maps each SIMD level to its name, asks the CPU through the compiler's __builtin_cpu_supports
 * whether it can run it, and fixes the active level once: the highest supported, unless
 * VANTREL_SIMD names another one the CPU supports.
 */
#include "graphics/software/simd_level.h"

#include <cstdlib>
#include <cstring>

#include "debug/log.h"

namespace vantrel {

const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar:
            return "scalar";
        case SimdLevel::Sse2:
            return "sse2";
        case SimdLevel::Avx2:
            return "avx2";
        case SimdLevel::Avx512:
            return "avx512";
    }
    // Reached only for a value outside the enum's four names.
    return "scalar";
}

bool SimdLevelSupported(SimdLevel level) {
    switch (level) {
        case SimdLevel::Scalar:
            return true;
        case SimdLevel::Sse2:
            return __builtin_cpu_supports("sse2");
        case SimdLevel::Avx2:
            return __builtin_cpu_supports("avx2");
        case SimdLevel::Avx512:
            // The AVX-512 path needs both the foundation and the byte/word extensions.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
}

namespace {
SimdLevel chooseLevel() {
    // Loads the CPU feature data before the tests below read it.
    __builtin_cpu_init();
    SimdLevel best = SimdLevel::Scalar;
    if (SimdLevelSupported(SimdLevel::Sse2)) best = SimdLevel::Sse2;
    if (SimdLevelSupported(SimdLevel::Avx2)) best = SimdLevel::Avx2;
    if (SimdLevelSupported(SimdLevel::Avx512)) best = SimdLevel::Avx512;
    const char* forced = std::getenv("VANTREL_SIMD");
    if (!forced || !*forced) return best;
    for (SimdLevel level :
         {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
        // The match is exact and case-sensitive; an unsupported or unknown name is logged and
        // falls back to the best level.
        if (std::strcmp(forced, SimdLevelName(level)) != 0) continue;
        if (SimdLevelSupported(level)) return level;
        log(0, "graphics: VANTREL_SIMD=%s is not supported by this CPU; using %s", forced,
            SimdLevelName(best));
        return best;
    }
    log(0, "graphics: unknown VANTREL_SIMD value \"%s\"; using %s", forced, SimdLevelName(best));
    return best;
}
}  // namespace

SimdLevel ActiveSimdLevel() {
    static const SimdLevel level = chooseLevel();
    return level;
}

}  // namespace vantrel
