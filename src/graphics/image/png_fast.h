#pragma once

#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/surface.h"

namespace vantrel {

// The common PNG shapes decoded with libdeflate's whole-buffer inflate,
// which is two to twenty times faster than zlib's streaming one: 8-bit grey,
// grey with alpha, RGB, RGBA and palette pictures without interlacing, whose
// every chunk checks out. The pixels are the ones the libpng path gives.
//
// Returns true when it decoded the picture into `surface` (and the tEXt
// chunks before the image data into `texts`). False means "not taken": any
// other shape, anything unusual or damaged, or a picture too large for the
// whole-buffer path; nothing was logged, `surface` and `texts` are untouched
// and the caller decodes the file with libpng from the start.
bool DecodeCommonPng(ISurface* surface, CFile& file, CPng::TextMap& texts);

}  // namespace vantrel
