/*
 * Writes test images into a game folder as PNG files and inspects the frame pictures the engine
 * saves. LayerGame uses writeImage for its fixed images, runWith stores the input script and adds
 * the picture options before calling run, and the rest count log text or compare pictures and
 * colours.
 */
#include "scenario_pictures.h"

#include <cstring>

#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "support/golden/golden_picture.h"

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {
// Built from the source directory, so golden pictures are read from and updated in the source
// tree.
const fs::path kGoldenDir = fs::path(VANTREL_SOURCE_DIR) / "tests" / "engine" / "golden";
}  // namespace

void writeImage(const ScenarioGame& game, const std::string& name, int w, int h, int bits,
                const std::function<uint32_t(int, int)>& pixel) {
    CSurface s;
    // Init and Save are expected to return false; a failed assertion returns from this helper
    // before any file is written.
    ASSERT_FALSE(s.Init(w, h, bits, 0));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = s.GetLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            // An 8-bit surface keeps only the low byte of v, so ramp values up to 234 (x 39 times
            // 6) stay whole.
            if (bits == ISurface::PIXEL_8)
                row[x] = uint8_t(v);
            else
                std::memcpy(row + 4 * x, &v, 4);
        }
    }
    CPng png;
    CPng::CBuffer buffer(4096);
    ASSERT_FALSE(png.Save(&s, buffer, -1));
    game.write(name, std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size()));
}

LayerGame::LayerGame() {
    writeIni("WIDTH=80\r\nHEIGHT=60\r\n");
    writeImage(*this, "bg.png", 80, 60, ISurface::PIXEL_24, [](int, int) { return kBackground; });
    writeImage(*this, "red.png", 40, 40, ISurface::PIXEL_32, [](int, int) { return 0xFFFF0000; });
    writeImage(*this, "blue.png", 40, 40, ISurface::PIXEL_32, [](int, int) { return 0xC80000FF; });
    writeImage(*this, "green.png", 40, 40, ISurface::PIXEL_32, [](int, int) { return 0xFF00FF00; });
    writeImage(*this, "ramp.png", 40, 40, ISurface::PIXEL_8, [](int x, int) { return x * 6; });
    writeImage(*this, "colour.png", 40, 40, ISurface::PIXEL_24,
               [](int x, int) { return uint32_t(x * 6); });
}

ScenarioGame::Result runWith(const ScenarioGame& game, int frames, const std::string& input,
                             const std::string& shots, const fs::path& shotDir) {
    // Always rewritten, even when empty, so no run replays the script of an earlier one.
    game.write("input.txt", input);
    std::vector<std::string> args{"-input", (game.path() / "input.txt").string()};
    // Without frame numbers no picture options are passed and shotDir goes unused.
    if (!shots.empty()) {
        args.insert(args.end(), {"-shot", shots, "-shotdir", shotDir.string()});
    }
    return game.run(frames, args);
}

int count(const std::string& log, const std::string& text) {
    int n = 0;
    // The next search starts one character after the last match, so overlapping matches count:
    // "aa" occurs twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

void expectGolden(const fs::path& shot, const std::string& name) {
    test::expectGolden(shot, kGoldenDir, name, "engine");
}

uint32_t colourAt(const fs::path& shot, int x, int y) {
    CSurface picture;
    EXPECT_TRUE(loadPng(shot, picture)) << shot;
    // A point right of the picture gives a fixed marker value instead of a colour; the top byte is
    // masked off.
    return picture.GetWidth() > x ? picture.GetPixel(CPoint(x, y)) & 0xFFFFFF : 0xDEADBEEF;
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected) {
    // Checks the three low bytes only; 0xFEFFFF against 0xFFFFFF passes, while a byte difference
    // of 3 fails.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
        if (a - e > 2 || e - a > 2)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vantrel::test
