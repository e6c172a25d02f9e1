#pragma once

#include <vorbis/vorbisfile.h>

#include <memory>
#include <vector>

#include "sound/pcm_sound.h"
#include "sound/sound_loader.h"

namespace vantrel {

// Ogg Vorbis through libvorbisfile, decoded from a copy of the whole file in
// memory to 16-bit signed little-endian PCM.
class CVorbis : public CPcmSound {
  public:
    explicit CVorbis(std::shared_ptr<CFileFactory> fileFactory);
    ~CVorbis() override;

  protected:
    bool openData(CFile& file) override;
    void closeData() override;
    long readData(void* buffer, size_t bytes) override;
    void rewindData() override;
    std::unique_ptr<CPcmSound> createSibling() const override;

  private:
    static size_t readCallback(void* ptr, size_t size, size_t count, void* source);
    static int seekCallback(void* source, ogg_int64_t offset, int whence);
    static int closeCallback(void* source);
    static long tellCallback(void* source);
    // Opens the decoder over the bytes in memory from their start.
    int openMemory();

    std::vector<unsigned char> m_data;
    size_t m_cursor = 0;
    OggVorbis_File m_vorbis{};
    bool m_vorbisOpen = false;
    int m_channels = 0;
    std::string m_name;
};

// Makes CVorbis decoders for "ogg" and "OGG" files.
class CVorbisLoader : public ISoundLoader {
  public:
    explicit CVorbisLoader(std::shared_ptr<CFileFactory> fileFactory);
    ~CVorbisLoader() override;
    void getExtensions(std::vector<std::string>& list) const override;
    bool load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) override;

  private:
    std::shared_ptr<CFileFactory> m_fileFactory;
};

}  // namespace vantrel
