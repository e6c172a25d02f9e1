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

// The picture `shot` equals the golden picture `goldenDir/name` pixel for
// pixel (colour channels). With VANTREL_UPDATE_GOLDEN set, `shot` becomes the
// golden picture instead. On a difference this run's picture and a map of the
// differing pixels ("diff-" + name, magenta on black) are kept under
// build/test-output/<outputGroup>/.
void expectGolden(const std::filesystem::path& shot, const std::filesystem::path& goldenDir,
                  const std::string& name, const std::string& outputGroup);

}  // namespace vantrel::test
