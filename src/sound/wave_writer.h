#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel {

// Writes stereo float samples as a 16-bit PCM WAVE file while they come in.
// The sizes in the header are filled in by close() (and the destructor).
class CWaveWriter {
  public:
    CWaveWriter() = default;
    ~CWaveWriter();
    CWaveWriter(const CWaveWriter&) = delete;
    CWaveWriter& operator=(const CWaveWriter&) = delete;

    // Creates the file. True on failure.
    bool open(const std::string& path, int sampleRate);
    // Appends `frames` interleaved stereo frames; samples are clipped to
    // -1..1. True on failure.
    bool write(const float* stereo, size_t frames);
    // Completes the header and closes the file. True on failure.
    bool close();
    uint64_t frames() const { return m_frames; }

  private:
    std::FILE* m_file = nullptr;
    uint64_t m_frames = 0;
    int m_sampleRate = 44100;
    bool m_failed = false;
};

}  // namespace vantrel
