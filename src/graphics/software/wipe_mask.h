#pragma once

namespace vantrel {

class ISurface;

// The mask of a rule wipe at `progress` with a soft edge of half width
// `vague`: for each pixel, with B the rule's grey level at the same place,
// lo = progress - vague and hi = progress + vague, 255 where B <= lo, 0 where
// B >= hi and floor((hi - B) * 256 / (2 * vague)) in between (single
// precision). A PIXEL_8 mask gets the value as its byte, a PIXEL_32 mask as
// its alpha byte (the colour bytes stay); other masks are left alone. Runs
// over the mask's size; `rule` is a PIXEL_8 surface at least that large.
void ComputeWipeMask(ISurface& mask, ISurface& rule, int progress, int vague);

}  // namespace vantrel
