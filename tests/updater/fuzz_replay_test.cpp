#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vantrel {
namespace {

// Every seed and every crasher kept from fuzzing the container reader runs
// through the fuzz entry point (it aborts on a broken invariant).
TEST(FuzzReplay, DigestCacheCorpus) {
    const std::filesystem::path root = VANTREL_FUZZ_DIR;
    int replayed = 0;
    for (const auto& folder :
         {root / "digest_cache" / "corpus", root / "regressions" / "digest_cache"}) {
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            std::string bytes = test::readFile(entry.path());
            EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size()),
                      0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace vantrel
