/*
 * Scales a four-byte-per-pixel rectangle between surfaces: StretchCopy turns away empty or
 * unsupported input, handles large reductions by calling itself through temporary half-size
 * surfaces, and hands the final step, never a reduction below one half, to BilinearCopy, which
 * locks both surfaces and walks the destination in fixed point.
 */
#include "graphics/software/stretch_copy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/memory_surface.h"

namespace vantrel {

namespace {
// One channel: top row, bottom row, then between them, with arithmetic shifts.
inline uint8_t Bilinear(int s00, int s01, int s10, int s11, int fx, int fy) {
    // Differences may be negative and the arithmetic shift rounds down, e.g. s00 = 255, s01 = 0,
    // fx = 128 gives 255 + (-32640 >> 8) = 255 - 128 = 127.
    const int top = s00 + (((s01 - s00) * fx) >> 8);
    const int bottom = s10 + (((s11 - s10) * fx) >> 8);
    return uint8_t(top + (((bottom - top) * fy) >> 8));
}

void BilinearCopy(ISurface& source, float x, float y, float w, float h, ISurface& destination,
                  float dx, float dy, int dw, int dh) {
    const int64_t stepX = int64_t(double(w) * 65535.0 / dw);
    const int64_t stepY = int64_t(double(h) * 65535.0 / dh);
    const int64_t startX = int64_t(double(stepX) * dx + double(x) * 65535.0);
    const int64_t startY = int64_t(double(stepY) * dy + double(y) * 65535.0);
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int tw = destination.GetWidth(), th = destination.GetHeight();
    const int left = int(dx), top = int(dy);
    source.Lock();
    destination.Lock();
    int64_t p = startY;
    for (int row = 0; row < dh; ++row, p += stepY) {
        const int ty = top + row;
        if (ty < 0 || ty >= th) continue;
        uint8_t* out = destination.GetLine(ty);
        // On the last source row y1 equals y0, so the edge row is read twice rather than past the
        // end of the surface.
        const int y0 = std::clamp(int(p >> 16), 0, sh - 1);
        const int y1 = std::min(y0 + 1, sh - 1);
        const int fy = int((p >> 8) & 0xFF);
        const uint8_t* r0 = source.GetLine(y0);
        const uint8_t* r1 = source.GetLine(y1);
        // A missing line ends the whole copy, not just this row; the unlocks below still run.
        if (!out || !r0 || !r1) break;
        int64_t q = startX;
        for (int col = 0; col < dw; ++col, q += stepX) {
            const int tx = left + col;
            // Skipped columns still advance q in the loop header, so later columns keep their
            // correct source position.
            if (tx < 0 || tx >= tw) continue;
            const int x0 = std::clamp(int(q >> 16), 0, sw - 1);
            const int x1 = std::min(x0 + 1, sw - 1);
            const int fx = int((q >> 8) & 0xFF);
            const uint8_t* a = r0 + 4 * x0;
            const uint8_t* b = r0 + 4 * x1;
            const uint8_t* c = r1 + 4 * x0;
            const uint8_t* d = r1 + 4 * x1;
            uint8_t* o = out + 4 * tx;
            for (int k = 0; k < 4; ++k) o[k] = Bilinear(a[k], b[k], c[k], d[k], fx, fy);
        }
    }
    destination.Unlock();
    source.Unlock();
}
}  // namespace

void StretchCopy(ISurface& source, float x, float y, float w, float h, ISurface& destination,
                 float dx, float dy, int dw, int dh) {
    if (w <= 0 || h <= 0 || dw < 1 || dh < 1) return;
    if (source.GetBytesPerPixel() != 4 || destination.GetBytesPerPixel() != 4) return;
    if (source.GetWidth() < 1 || source.GetHeight() < 1) return;
    // Example: w = 1000 into dw = 100 halves to 500, then 250, then 125, and the final 125-to-100
    // step has ratio 0.8 and goes to BilinearCopy.
    if (float(dw) / w < 0.5f || float(dh) / h < 0.5f) {
        CSurface half;
        const int hw = int(std::ceil(w / 2)), hh = int(std::ceil(h / 2));
        if (half.Init(hw, hh, source.GetPixelBits(), 0)) return;
        StretchCopy(source, x, y, w, h, half, 0, 0, hw, hh);
        StretchCopy(half, 0, 0, float(hw), float(hh), destination, dx, dy, dw, dh);
        return;
    }
    BilinearCopy(source, x, y, w, h, destination, dx, dy, dw, dh);
}

}  // namespace vantrel
