#pragma once

#include <cstdint>
#include <memory>

#include "sound/pcm_sound.h"
#include "sound/sound_loader.h"

namespace vantrel {

// RIFF WAVE files holding integer PCM (format tag 1), one or two channels.
class CWave : public CPcmSound {
  public:
    explicit CWave(std::shared_ptr<CFileFactory> fileFactory);
    ~CWave() override;

  protected:
    bool openData(CFile& file) override;
    void closeData() override;
    long readData(void* buffer, size_t bytes) override;
    void rewindData() override;
    std::unique_ptr<CPcmSound> createSibling() const override;

  private:
    CFile* m_file = nullptr;
    uint32_t m_dataSize = 0;
    long m_dataStart = 0;
    uint32_t m_delivered = 0;
};

// Makes CWave decoders for "wav" and "WAV" files.
class CWaveLoader : public ISoundLoader {
  public:
    explicit CWaveLoader(std::shared_ptr<CFileFactory> fileFactory);
    ~CWaveLoader() override;
    void getExtensions(std::vector<std::string>& list) const override;
    bool load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;

  private:
    std::shared_ptr<CFileFactory> m_fileFactory;
};

}  // namespace vantrel
