/*
 * Loads PNG pictures into surfaces and compares a captured frame with a golden picture, colour
 * channel by colour channel. expectGolden either refreshes the golden file (only for exact
 * comparisons with VANTREL_UPDATE_GOLDEN set) or loads both pictures, requires equal sizes, and
 * builds a difference map while counting the pixels beyond the tolerance. On failure it copies the
 * shot and writes the map through savePng into a per-group output folder, then reports.
 */
#include "support/golden/golden_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"

namespace vantrel::test {

namespace fs = std::filesystem;

bool loadPng(const fs::path& path, CSurface& picture) {
    CFile file;
    // open and Load report failure with a non-zero result, hence the negations.
    if (file.open(path.string())) return false;
    CPng png;
    return !png.Load(&picture, file);
}

bool savePng(CSurface& picture, const fs::path& path) {
    CPng png;
    CPng::CBuffer buffer(size_t(1) << 16);
    // Save fills an in-memory buffer, which is then written to the file in one fwrite.
    if (png.Save(&picture, buffer, -1)) return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(buffer.Data(), 1, buffer.Size(), out) == buffer.Size();
    // fclose runs even after a short write, so the file is always closed; both the write and the
    // close must succeed.
    return std::fclose(out) == 0 && written;
}

void expectGolden(const fs::path& shot, const fs::path& goldenDir, const std::string& name,
                  const std::string& outputGroup, int tolerance, double share) {
    SCOPED_TRACE(name);
    const fs::path golden = goldenDir / name;
    // Only exact comparisons refresh the golden file, so a tolerant back end never replaces the
    // reference.
    if (tolerance == 0 && std::getenv("VANTREL_UPDATE_GOLDEN")) {
        fs::create_directories(goldenDir);
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
        return;
    }
    CSurface actual, expected;
    ASSERT_TRUE(loadPng(shot, actual)) << shot;
    ASSERT_TRUE(loadPng(golden, expected)) << golden << " (make it with scripts/update-golden.sh)";
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    CSurface diff;
    // Init reports failure with a true result.
    ASSERT_FALSE(diff.Init(actual.GetWidth(), actual.GetHeight(), ISurface::PIXEL_24, 0));
    long long beyond = 0;
    int worst = 0;
    for (int y = 0; y < actual.GetHeight(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(diff.GetLine(y));
        for (int x = 0; x < actual.GetWidth(); ++x) {
            const uint32_t a = actual.GetPixel(CPoint(x, y));
            const uint32_t e = expected.GetPixel(CPoint(x, y));
            int off = 0;
            // Shifts 0, 8 and 16 cover the three colour channels; the top byte is ignored.
            // Example: 0x102030 against 0x102633 gives offsets 3, 6 and 0, so off is 6.
            for (int shift = 0; shift < 24; shift += 8)
                off = std::max(off, std::abs(int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF)));
            worst = std::max(worst, off);
            // Pixels beyond the tolerance are magenta in the map, all others opaque black.
            row[x] = off > tolerance ? 0xFFFF00FF : 0xFF000000;
            beyond += off > tolerance ? 1 : 0;
        }
    }
    const double pixels = double(actual.GetWidth()) * actual.GetHeight();
    // An empty picture counts as fully within. Example: 640 x 480 = 307200 pixels with 3072 beyond
    // gives 0.99, which passes a share of 0.99.
    const double shareWithin = pixels > 0 ? 1.0 - double(beyond) / pixels : 1.0;
    if (tolerance > 0)
        std::printf("%s: %.2f%% of the pixels within %d, largest difference %d\n", name.c_str(),
                    shareWithin * 100.0, tolerance, worst);
    // With tolerance 0 the share is ignored and a single differing channel anywhere fails.
    const bool passed = tolerance == 0 ? beyond == 0 : shareWithin >= share;
    if (passed) return;
    // The kept files go to test-output beside the parent of the binary folder, in the named group.
    const fs::path kept = fs::path(VANTREL_BIN_DIR).parent_path() / "test-output" / outputGroup;
    fs::create_directories(kept);
    fs::copy_file(shot, kept / name, fs::copy_options::overwrite_existing);
    savePng(diff, kept / ("diff-" + name));
    ADD_FAILURE() << beyond << " pixels lie more than " << tolerance << " off " << golden
                  << " (largest difference " << worst
                  << "); this run's picture and the differing pixels are in " << kept;
}

}  // namespace vantrel::test
