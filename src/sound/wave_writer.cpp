/*
 * Writes a stereo 16-bit PCM WAVE file in one pass: open writes a 44-byte header with zero sizes,
 * write appends converted samples and counts frames, and close rewinds to rewrite the header with
 * the real sizes. A failed write sets m_failed, after which further writes are refused while close
 * still tries to finish the header.
 */
#include "sound/wave_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vantrel {

namespace {
constexpr size_t kHeaderSize = 44;

void put16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xffff);
    put16(at + 2, v >> 16);
}

// The header of a stereo 16-bit file with `dataBytes` of samples.
std::array<uint8_t, kHeaderSize> header(int sampleRate, uint32_t dataBytes) {
    std::array<uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);  // PCM
    put16(h.data() + 22, 2);
    put32(h.data() + 24, uint32_t(sampleRate));
    put32(h.data() + 28, uint32_t(sampleRate) * 4);
    put16(h.data() + 32, 4);
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, dataBytes);
    return h;
}

// The RIFF size field holds 36 + data bytes and must fit in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
}  // namespace

CWaveWriter::~CWaveWriter() {
    close();
}

bool CWaveWriter::open(const std::string& path, int sampleRate) {
    close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return true;
    m_frames = 0;
    m_failed = false;
    m_sampleRate = sampleRate;
    const auto h = header(sampleRate, 0);
    // The file stays open after a failed header write, and close will still try to rewrite the
    // header.
    if (std::fwrite(h.data(), 1, h.size(), m_file) != h.size()) m_failed = true;
    return m_failed;
}

bool CWaveWriter::write(const float* stereo, size_t frames) {
    if (!m_file || m_failed) return true;
    // A WAVE file cannot grow past 4 GB; later samples are dropped.
    if ((m_frames + frames) * 4 > kMaxDataBytes) return true;
    std::vector<uint8_t> bytes(frames * 4);
    for (size_t i = 0; i < frames * 2; ++i) {
        const float v = std::clamp(stereo[i], -1.0f, 1.0f);
        // Scales by 32767 and rounds, so 1.0 becomes 32767, -1.0 becomes -32767, and 0.5 becomes
        // 16384.
        put16(bytes.data() + 2 * i, uint16_t(int16_t(std::lrint(v * 32767.0f))));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_failed = true;
    m_frames += frames;
    return m_failed;
}

bool CWaveWriter::close() {
    // Closing a writer that is not open is not a failure.
    if (!m_file) return false;
    bool failed = m_failed;
    // The size check in write keeps m_frames * 4 within 32 bits.
    const uint32_t dataBytes = uint32_t(m_frames * 4);
    const auto h = header(m_sampleRate, dataBytes);
    if (std::fseek(m_file, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), m_file) != h.size())
        failed = true;
    if (std::fclose(m_file) != 0) failed = true;
    m_file = nullptr;
    return failed;
}

}  // namespace vantrel
