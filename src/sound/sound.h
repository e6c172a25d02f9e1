#pragma once

#include <cstddef>
#include <memory>

namespace vantrel {

class CFile;

// A pull source of little-endian PCM (8-bit unsigned, or 16-, 24- or 32-bit
// signed samples, channels interleaved).
class ISound {
  public:
    virtual ~ISound() = default;
    // Reads the header from the start of `file` and keeps a share of it.
    // True on failure.
    virtual bool open(std::shared_ptr<CFile> file) = 0;
    // Bytes delivered into `buffer`: fewer than `bytes` (down to 0) at the end
    // of the data, -1 on a decoding error.
    virtual long read(void* buffer, size_t bytes) = 0;
    // Back to the first sample.
    virtual void rewind() = 0;
    virtual int getSampleRate() const = 0;
    virtual int getBitsPerSample() const = 0;
    virtual int getChannels() const = 0;
    // Total PCM bytes of the file.
    virtual size_t getByteSize() const = 0;
};

}  // namespace vantrel
