#include "support/golden/golden_picture.h"

#include <gtest/gtest.h>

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
    if (file.open(path.string())) return false;
    CPng png;
    return !png.Load(&picture, file);
}

bool savePng(CSurface& picture, const fs::path& path) {
    CPng png;
    CPng::CBuffer buffer(size_t(1) << 16);
    if (png.Save(&picture, buffer, -1)) return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(buffer.Data(), 1, buffer.Size(), out) == buffer.Size();
    return std::fclose(out) == 0 && written;
}

void expectGolden(const fs::path& shot, const fs::path& goldenDir, const std::string& name,
                  const std::string& outputGroup) {
    const fs::path golden = goldenDir / name;
    if (std::getenv("VANTREL_UPDATE_GOLDEN")) {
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
    ASSERT_FALSE(diff.Init(actual.GetWidth(), actual.GetHeight(), ISurface::PIXEL_24, 0));
    int differing = 0;
    for (int y = 0; y < actual.GetHeight(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(diff.GetLine(y));
        for (int x = 0; x < actual.GetWidth(); ++x) {
            const bool same =
                ((actual.GetPixel(CPoint(x, y)) ^ expected.GetPixel(CPoint(x, y))) & 0xFFFFFF) == 0;
            row[x] = same ? 0xFF000000 : 0xFFFF00FF;
            differing += same ? 0 : 1;
        }
    }
    if (differing != 0) {
        const fs::path kept = fs::path(VANTREL_BIN_DIR).parent_path() / "test-output" / outputGroup;
        fs::create_directories(kept);
        fs::copy_file(shot, kept / name, fs::copy_options::overwrite_existing);
        savePng(diff, kept / ("diff-" + name));
        ADD_FAILURE() << differing << " pixels differ from " << golden
                      << "; this run's picture and the differing pixels are in " << kept;
    }
}

}  // namespace vantrel::test
