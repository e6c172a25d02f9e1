#pragma once

#include <cstdint>
#include <memory>

#include "graphics/geometry.h"
#include "graphics/matrix2d.h"
#include "graphics/memory_surface.h"
#include "graphics/software/blend.h"
#include "graphics/software/transform.h"

namespace vantrel {

// The destination rectangle of an iw x ih image under `matrix`: the extremes
// of its four transformed pixel centres, rounded down to whole pixels.
CRect ComputeLayerBounds(const CMatrix2D& matrix, int iw, int ih);

// Converts to 16.16 fixed point, rounding to nearest and saturating.
int32_t ToFixed(double value);

// Inverse mapping of `area` (a rectangle inside `image`) under `matrix` into
// a new PIXEL_32 surface covering `bounds`. `mask`, when given, is a PIXEL_8
// surface of the image's size whose samples scale the result alpha. A
// colour-only (PIXEL_24) image is treated as opaque: its fourth byte is not
// alpha, so samples inside the area get alpha 255. Nearest
// sampling when the matrix is a pure translation or `smoothing` is off.
// Null when the surface cannot be made. `reuse`, when it is the only
// reference to a PIXEL_32 surface of the bounds' size, is filled instead of a
// new surface (every pixel is written).
std::shared_ptr<CSurface> TransformImage(ISurface& image, ISurface* mask, const CRect& area,
                                         const CMatrix2D& matrix, const CRect& bounds,
                                         bool smoothing, const TransformKernels& kernels,
                                         std::shared_ptr<CSurface> reuse = nullptr);

// Blends `source` with its top-left corner at (x, y) onto `target`, clipped
// to the target, with the blend-table line for mode, source format and
// opacity. PIXEL_8 sources and one-byte targets draw nothing.
void BlendSurface(ISurface& target, ISurface& source, int x, int y, int mode, int opacity,
                  uint32_t key, const BlendKernels& kernels);

// Normal-mode blend of `source` under a PIXEL_8 `mask` of its size, placed
// at (x, y) without scaling: the same pixels as the source shaped by the mask
// (alpha * (mask + 1) >> 8, a colour-only source counting as opaque) and then
// blended, without the shaped copy.
void BlendMaskedSurface(ISurface& target, ISurface& source, ISurface& mask, int x, int y,
                        int opacity);

}  // namespace vantrel
