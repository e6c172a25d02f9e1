/*
 * Tiles one surface's pixels over another by raw byte copies made between Lock and Unlock.
 * Destination rows cycle through the source rows, and each destination row repeats one source
 * row's bytes across its width.
 */
#include "graphics/stage/tile_copy.h"

#include <cstring>

#include "graphics/surface.h"

namespace vantrel {

void TileCopy(ISurface& source, ISurface& destination) {
    source.Lock();
    destination.Lock();
    const size_t rowBytes = size_t(destination.GetWidth()) * size_t(destination.GetBytesPerPixel());
    const size_t pieceBytes = size_t(source.GetWidth()) * size_t(source.GetBytesPerPixel());
    const int sourceHeight = source.GetHeight();
    if (pieceBytes > 0 && sourceHeight > 0) {
        int f = 0;
        for (int y = 0; y < destination.GetHeight(); ++y) {
            uint8_t* out = destination.GetLine(y);
            const uint8_t* in = source.GetLine(f);
            if (!out || !in) break;
            // With a 10-byte destination row and a 4-byte source row, the copies are 4, 4 and 2
            // bytes.
            for (size_t done = 0; done < rowBytes; done += pieceBytes)
                std::memcpy(out + done, in,
                            rowBytes - done < pieceBytes ? rowBytes - done : pieceBytes);
            if (++f == sourceHeight) f = 0;
        }
    }
    destination.Unlock();
    source.Unlock();
}

}  // namespace vantrel
