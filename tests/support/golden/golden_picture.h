#pragma once

// Comparing frame pictures with golden PNG files kept in the source tree.

#include <filesystem>
#include <string>

namespace vantrel {
class CSurface;
}

namespace vantrel::test {

// Reads a PNG into `picture`; false when the file is missing or broken.
bool loadPng(const std::filesystem::path& path, CSurface& picture);

// Writes `picture` as a PNG; false on any failure.
bool savePng(CSurface& picture, const std::filesystem::path& path);

// The picture `shot` equals the golden picture `goldenDir/name`: pixel for
// pixel (colour channels) with `tolerance` 0, else with at least `share` of
// the pixels no more than `tolerance` off in any channel (for back ends that
// round differently from the reference). With VANTREL_UPDATE_GOLDEN set, an
// exact comparison makes `shot` the golden picture instead. On failure this
// run's picture and a map of the pixels beyond the tolerance ("diff-" + name,
// magenta on black) are kept under build/test-output/<outputGroup>/.
void expectGolden(const std::filesystem::path& shot, const std::filesystem::path& goldenDir,
                  const std::string& name, const std::string& outputGroup, int tolerance = 0,
                  double share = 1.0);

}  // namespace vantrel::test
