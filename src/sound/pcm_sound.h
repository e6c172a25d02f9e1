#pragma once

#include <memory>
#include <string>

#include "sound/sound.h"

namespace vantrel {

class CFileFactory;

// What the WAVE and Vorbis decoders share: the opened file, the PCM format and
// intro/loop pairs. When the data of a file whose base name ends in "_a" runs
// out, the sibling with "_b" in its place (same folder and extension) is
// opened and read from then on, so "x_a" plays once and looping repeats "x_b".
class CPcmSound : public ISound {
  public:
    explicit CPcmSound(std::shared_ptr<CFileFactory> fileFactory);
    ~CPcmSound() override;

    bool open(std::shared_ptr<CFile> file) final;
    long read(void* buffer, size_t bytes) final;
    void rewind() final;
    int getSampleRate() const final { return m_sampleRate; }
    int getBitsPerSample() const final { return m_bitsPerSample; }
    int getChannels() const final { return m_channels; }
    size_t getByteSize() const final { return m_byteSize; }

    // The "_b" partner of an "_a" name; "" for any other name.
    static std::string loopPartnerName(const std::string& path);

  protected:
    // Parses the file from its start and calls setFormat. True on failure.
    virtual bool openData(CFile& file) = 0;
    // Releases what openData acquired.
    virtual void closeData() = 0;
    virtual long readData(void* buffer, size_t bytes) = 0;
    virtual void rewindData() = 0;
    // An unopened decoder of the same class.
    virtual std::unique_ptr<CPcmSound> createSibling() const = 0;

    void setFormat(int sampleRate, int bitsPerSample, int channels, size_t byteSize);
    const std::shared_ptr<CFileFactory>& fileFactory() const { return m_fileFactory; }

  private:
    std::unique_ptr<CPcmSound> openLoopPartner() const;

    std::shared_ptr<CFileFactory> m_fileFactory;
    std::shared_ptr<CFile> m_file;
    std::unique_ptr<CPcmSound> m_partner;
    bool m_opened = false;
    int m_sampleRate = 0;
    int m_bitsPerSample = 0;
    int m_channels = 0;
    size_t m_byteSize = 0;
};

// Makes a decoder of class T and opens it on `file`: `sound` receives it, or
// is emptied when opening fails (then true).
template <typename T>
bool loadPcmSound(const std::shared_ptr<CFileFactory>& fileFactory, std::unique_ptr<ISound>& sound,
                  std::shared_ptr<CFile> file) {
    auto decoder = std::make_unique<T>(fileFactory);
    if (decoder->open(std::move(file))) {
        sound.reset();
        return true;
    }
    sound = std::move(decoder);
    return false;
}

}  // namespace vantrel
