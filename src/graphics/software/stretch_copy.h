#pragma once

namespace vantrel {

class ISurface;

// Scales the rectangle (x, y, w, h) of `source` into the dw x dh rectangle of
// `destination` whose top-left corner is (dx, dy). Both surfaces hold four
// bytes per pixel. A reduction below one half goes through a temporary
// surface of half the size (rounded up), so large reductions proceed in
// halving steps; otherwise each byte channel is interpolated bilinearly in
// 16.16 fixed point with 65535 as the unit. Nothing happens for an empty
// source or destination rectangle. Source positions are kept inside the
// source surface, and destination rows and columns outside `destination` are
// skipped.
void StretchCopy(ISurface& source, float x, float y, float w, float h, ISurface& destination,
                 float dx, float dy, int dw, int dh);

}  // namespace vantrel
