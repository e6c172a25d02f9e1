#include "graphics/software/wipe_mask.h"

#include <cmath>
#include <cstdint>

#include "graphics/surface.h"

namespace vantrel {

void ComputeWipeMask(ISurface& mask, ISurface& rule, int progress, int vague) {
    const int format = mask.GetPixelBits();
    if (format != ISurface::PIXEL_8 && format != ISurface::PIXEL_32) return;
    if (rule.GetPixelBits() != ISurface::PIXEL_8) return;
    // The value depends on the grey level only: one table of 256 entries,
    // then one lookup per pixel.
    const int lo = progress - vague, hi = progress + vague;
    // With vague <= 0 no level lies strictly between lo and hi.
    const float factor = vague > 0 ? 256.0f / float(2 * vague) : 0.0f;
    uint8_t table[256];
    for (int b = 0; b < 256; ++b) {
        if (b <= lo)
            table[b] = 255;
        else if (b >= hi)
            table[b] = 0;
        else
            table[b] = uint8_t(std::floor(float(hi - b) * factor));
    }
    const int width = mask.GetWidth() < rule.GetWidth() ? mask.GetWidth() : rule.GetWidth();
    const int height = mask.GetHeight() < rule.GetHeight() ? mask.GetHeight() : rule.GetHeight();
    mask.Lock();
    rule.Lock();
    for (int y = 0; y < height; ++y) {
        uint8_t* out = mask.GetLine(y);
        const uint8_t* in = rule.GetLine(y);
        if (!out || !in) break;
        if (format == ISurface::PIXEL_8) {
            for (int x = 0; x < width; ++x) out[x] = table[in[x]];
        } else {
            for (int x = 0; x < width; ++x) out[4 * x + 3] = table[in[x]];
        }
    }
    rule.Unlock();
    mask.Unlock();
}

}  // namespace vantrel
