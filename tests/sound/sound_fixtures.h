#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

// The bytes of a RIFF WAVE file: a "fmt " chunk (format tag 1 unless told)
// with consistent byte rate and block align, `before` inserted ahead of the
// "fmt " chunk, `between` between it and "data", and the data chunk.
struct WaveSpec {
    WaveSpec(int channels = 1, int bits = 16, int rate = 8000, std::string data = "",
             std::string before = "", std::string between = "", int formatTag = 1,
             long declaredDataSize = -1)
        : channels(channels),
          bits(bits),
          rate(rate),
          data(std::move(data)),
          before(std::move(before)),
          between(std::move(between)),
          formatTag(formatTag),
          declaredDataSize(declaredDataSize) {}
    int channels;
    int bits;
    int rate;
    std::string data;
    std::string before;
    std::string between;
    int formatTag;
    // When not negative, written as the data chunk's size instead of data.size().
    long declaredDataSize;
};
std::string makeWave(const WaveSpec& spec);
// One RIFF chunk with its pad byte.
std::string chunk(const std::string& id, const std::string& body);
// 16-bit little-endian samples as bytes.
std::string pcm16(const std::vector<int16_t>& samples);
// `frames` frames of a counting 16-bit pattern (distinct, non-zero values).
std::string rampPcm16(size_t frames, int channels, int start = 1);

// An Ogg Vorbis file of a sine tone, `frames` frames long.
std::string encodeOgg(int rate, int channels, long frames);

}  // namespace vantrel::test
