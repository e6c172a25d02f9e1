#pragma once

#include <string>

namespace vantrel {

class CCanvas;

// How a canvas is stored: colour without alpha (backgrounds), colour with
// alpha (sprites and frames), or one grey channel taken from the red channel
// (rule images, which the engine reads as 8-bit surfaces).
enum class PngKind { Rgb, Rgba, Grey };

// Writes the canvas as a PNG file through libpng. The file holds only the
// header, the image data and the end chunk (no time stamp), with fixed
// compression settings, so the same canvas always gives the same bytes.
// True on failure; `error` then says why.
bool writePng(const std::string& path, const CCanvas& canvas, PngKind kind, std::string& error);

}  // namespace vantrel
