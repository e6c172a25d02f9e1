/*
 * Reads and writes PNG frames through libpng's simplified API as packed RGB Pictures, compares two
 * pictures pixel by pixel, and asserts that a frame matches a golden picture. expectGoldenFrame
 * drives the other functions: it loads both files, checks their sizes, calls comparePictures, and
 * on failure uses savePicture to keep the frame, the golden picture and a difference map in a
 * directory for the run. With VANTREL_UPDATE_GOLDEN set and tolerance 0, it copies the frame over
 * the golden picture instead of comparing.
 */
#include "frame_pictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {
const fs::path kGoldenDir = fs::path(VANTREL_SOURCE_DIR) / "tests" / "e2e" / "golden";
}  // namespace

bool loadPicture(const fs::path& path, Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is set after the header is read, so finish_read converts any PNG to 3 bytes a
    // pixel, and PNG_IMAGE_SIZE on the next lines already sizes the buffer for that format.
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool savePicture(const fs::path& path, const Picture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// The map takes actual's size, and each channel's difference is scaled by 16 and capped at 255, so
// a difference of 10 shows as 160 and one of 16 or more as 255. An empty picture keeps worst 0 and
// shareWithin 1.0.
PictureDifference comparePictures(const Picture& actual, const Picture& expected, int tolerance) {
    PictureDifference d;
    d.map.width = actual.width;
    d.map.height = actual.height;
    d.map.rgb.assign(actual.rgb.size(), 0);
    const size_t pixels = actual.rgb.size() / 3;
    if (pixels == 0) return d;
    size_t within = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int diff = std::abs(int(actual.rgb[3 * i + c]) - int(expected.rgb[3 * i + c]));
            worst = std::max(worst, diff);
            d.map.rgb[3 * i + c] = uint8_t(std::min(255, diff * 16));
        }
        d.worst = std::max(d.worst, worst);
        // A pixel is judged by its worst channel: (10, 3, 0) off with tolerance 8 is not within.
        if (worst <= tolerance) ++within;
    }
    d.shareWithin = double(within) / double(pixels);
    return d;
}

void expectGoldenFrame(const fs::path& shot, const std::string& golden, const std::string& run,
                       int tolerance, double share) {
    SCOPED_TRACE(golden);
    const fs::path goldenPath = kGoldenDir / golden;
    // Only exact comparisons rewrite the golden picture; tolerant ones still compare when the
    // variable is set.
    if (tolerance == 0 && std::getenv("VANTREL_UPDATE_GOLDEN")) {
        fs::create_directories(kGoldenDir);
        fs::copy_file(shot, goldenPath, fs::copy_options::overwrite_existing);
        return;
    }
    Picture actual, expected;
    ASSERT_TRUE(loadPicture(shot, actual)) << "no frame picture " << shot;
    ASSERT_TRUE(loadPicture(goldenPath, expected))
        << goldenPath << " is missing (scripts/update-golden.sh makes it)";
    // Sizes are checked before comparePictures, which indexes expected by actual's length.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    const PictureDifference d = comparePictures(actual, expected, tolerance);
    if (tolerance > 0)
        std::printf("%s: %.2f%% of the pixels within %d, largest difference %d\n", golden.c_str(),
                    d.shareWithin * 100.0, tolerance, d.worst);
    // With tolerance 0 every channel must match exactly, whatever share is given.
    const bool passed = tolerance == 0 ? d.worst == 0 : d.shareWithin >= share;
    if (passed) return;
    const fs::path kept = fs::path(VANTREL_BIN_DIR).parent_path() / "test-output" / "e2e" / run;
    fs::create_directories(kept);
    const std::string stem = fs::path(golden).stem().string();
    fs::copy_file(shot, kept / (stem + "-actual.png"), fs::copy_options::overwrite_existing);
    fs::copy_file(goldenPath, kept / (stem + "-golden.png"), fs::copy_options::overwrite_existing);
    // The result of savePicture is ignored, so the failure below is reported even without a map.
    savePicture(kept / (stem + "-diff.png"), d.map);
    ADD_FAILURE() << (1.0 - d.shareWithin) * 100.0 << "% of the pixels lie more than " << tolerance
                  << " off " << goldenPath << " (largest difference " << d.worst
                  << "); this run's picture and a difference map are in " << kept;
}

}  // namespace vantrel::test
