#pragma once

namespace vantrel {

class ISurface;

// Fills `destination` with `source` repeated from the top-left corner: each
// destination row takes the next source row (wrapping to the first after the
// last) and repeats its bytes across, the last copy cut to what is left. A
// larger source is cut at the right and bottom. Bytes are copied as they are,
// so the two surfaces should share a pixel size.
void TileCopy(ISurface& source, ISurface& destination);

}  // namespace vantrel
