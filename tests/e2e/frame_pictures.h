#pragma once

// Frame pictures of the end-to-end runs against the golden pictures in
// tests/e2e/golden. Pictures are read with libpng on its own, so that a fault
// in the engine's PNG code cannot hide a difference.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::test {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

// False when `path` is not a readable PNG.
bool loadPicture(const std::filesystem::path& path, Picture& picture);
bool savePicture(const std::filesystem::path& path, const Picture& picture);

struct PictureDifference {
    int worst = 0;             // largest per-channel difference of any pixel
    double shareWithin = 1.0;  // share of pixels no further off than the tolerance
    Picture map;               // per pixel: the difference, times 16
};
PictureDifference comparePictures(const Picture& actual, const Picture& expected, int tolerance);

// The frame picture `shot` equals the golden picture `golden` (a file name in
// tests/e2e/golden), exactly with tolerance 0, else with at least `share` of
// the pixels within `tolerance`. On failure the picture, the golden one and a
// difference map go to build/test-output/e2e/<run>/. With
// VANTREL_UPDATE_GOLDEN set, an exact comparison writes the golden picture
// instead.
void expectGoldenFrame(const std::filesystem::path& shot, const std::string& golden,
                       const std::string& run, int tolerance = 0, double share = 1.0);

}  // namespace vantrel::test
