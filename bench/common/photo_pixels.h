#pragma once
// A photograph-like picture for decoder benchmarks: smooth gradients and
// shapes with mild noise, as a 1920x1080 background has.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vantrel::bench {

// `channels` bytes per pixel (r, g, b[, a]), rows one after another.
inline std::vector<uint8_t> PhotoPixels(int width, int height, int channels) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * size_t(channels));
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            const int noise = int(random() % 9) - 4;
            p[0] = uint8_t(std::clamp(int(128 + 100 * wave) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(x * 255 / width + noise, 0, 255));
            p[2] = uint8_t(std::clamp(y * 255 / height + noise, 0, 255));
            if (channels == 4)
                p[3] =
                    uint8_t(std::clamp(int(std::hypot(x - width / 2, y - height / 2)) / 4, 0, 255));
        }
    return px;
}

}  // namespace vantrel::bench
