// The demo game's pictures: the generator writes the same bytes on every run,
// the committed files are what it writes now, and each picture is stored in
// the form the game uses it in.
#include "demo_art.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantrel {
namespace {

const std::string kCommittedFolder = std::string(VANTREL_SOURCE_DIR) + "/examples/demo/image";

// A PNG file decoded as it is stored (channels as in the file).
struct CDecoded {
    bool ok = false;
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    }
};

CDecoded decode(const std::string& path) {
    CDecoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // Keep the file's own layout: grey, RGB or RGBA at 8 bits.
    out.channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    return out;
}

TEST(DemoArt, SameBytesEveryRunAndCommittedFilesAreCurrent) {
    test::TempDir first, second;
    std::string error;
    ASSERT_FALSE(writeDemoArt(first.str(), error)) << error;
    ASSERT_FALSE(writeDemoArt(second.str(), error)) << error;
    for (const CDemoArtItem& item : demoArtItems()) {
        SCOPED_TRACE(item.file);
        const std::string bytes = test::readFile(first.path() / item.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, test::readFile(second.path() / item.file));
        // Compared decoded, so that another zlib build does not matter:
        // scripts/make-demo-art.sh rewrites the committed files.
        const CDecoded made = decode((first.path() / item.file).string());
        const CDecoded committed = decode(kCommittedFolder + "/" + item.file);
        ASSERT_TRUE(made.ok);
        ASSERT_TRUE(committed.ok) << "missing or unreadable in examples/demo/image";
        EXPECT_EQ(made.width, committed.width);
        EXPECT_EQ(made.height, committed.height);
        EXPECT_EQ(made.channels, committed.channels);
        EXPECT_TRUE(made.pixels == committed.pixels) << "run scripts/make-demo-art.sh";
    }
}

// What the game relies on: the sizes it places things by, alpha where a
// picture must show what lies under it, opaque backgrounds, and a rule image
// that is one grey channel covering the whole range.
TEST(DemoArt, PicturesHaveTheFormTheGameUses) {
    test::TempDir folder;
    std::string error;
    ASSERT_FALSE(writeDemoArt(folder.str(), error)) << error;
    struct CExpect {
        const char* file;
        int width, height, channels;
        // Alpha at two points: one that must be clear, one that must be covered.
        int clearX, clearY, coveredX, coveredY;
        int coveredMin, coveredMax;
    };
    const CExpect table[] = {
        {"bg_title.png", 800, 600, 3, -1, -1, -1, -1, 0, 0},
        {"bg_day.png", 800, 600, 3, -1, -1, -1, -1, 0, 0},
        {"bg_evening.png", 800, 600, 3, -1, -1, -1, -1, 0, 0},
        {"chara_normal.png", 300, 520, 4, 2, 2, 150, 300, 255, 255},
        {"chara_smile.png", 300, 520, 4, 297, 2, 150, 150, 255, 255},
        // The window lets the background show through its body.
        {"message_frame.png", 760, 170, 4, 0, 0, 380, 85, 150, 230},
        {"glyph.png", 24, 24, 4, 0, 0, 12, 10, 255, 255},
        {"glyph_cells.png", 96, 24, 4, 0, 0, 60, 14, 255, 255},
        {"title_logo.png", 560, 170, 4, 0, 0, -1, -1, 0, 0},
        {"button_start.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_start_hover.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_load.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_load_hover.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_settings.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_settings_hover.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_exit.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_exit_hover.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"rule_sweep.png", 800, 600, 1, -1, -1, -1, -1, 0, 0},
        // The settings screen: its window, the sliders' groove and knob, buttons.
        {"settings_panel.png", 520, 450, 4, 0, 0, 260, 225, 200, 240},
        {"slider_track.png", 320, 24, 4, 0, 0, 160, 12, 230, 255},
        {"slider_knob.png", 24, 24, 4, 0, 0, 12, 12, 255, 255},
        {"button_name.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_back.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_full.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_save.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
        {"button_title.png", 240, 56, 4, 0, 0, 20, 28, 200, 255},
    };
    ASSERT_EQ(std::size(table), demoArtItems().size());
    for (const CExpect& e : table) {
        SCOPED_TRACE(e.file);
        const CDecoded image = decode((folder.path() / e.file).string());
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, e.width);
        EXPECT_EQ(image.height, e.height);
        ASSERT_EQ(image.channels, e.channels);
        if (e.clearX >= 0) {
            EXPECT_EQ(image.at(e.clearX, e.clearY)[3], 0);
        }
        if (e.coveredX >= 0) {
            const int alpha = image.at(e.coveredX, e.coveredY)[3];
            EXPECT_GE(alpha, e.coveredMin);
            EXPECT_LE(alpha, e.coveredMax);
        }
    }
    const CDecoded rule = decode((folder.path() / "rule_sweep.png").string());
    ASSERT_TRUE(rule.ok);
    uint8_t lowest = 255, highest = 0;
    for (uint8_t v : rule.pixels) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LE(lowest, 16);
    EXPECT_GE(highest, 240);
}

}  // namespace
}  // namespace vantrel
