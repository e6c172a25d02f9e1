/*
 * Source of PCM data that leaves format-specific work to the virtual hooks openData, readData,
 * rewindData and createSibling, and keeps the format in fields set through setFormat. A file named
 * "..._a" that ends inside a read is followed by its "..._b" partner in the same format. From then
 * on the partner object answers every read and rewind. open follows the convention of the calls it
 * makes, returning true on failure.
 */
#include "sound/pcm_sound.h"

#include <cstdio>

#include "debug/log.h"
#include "file/file.h"
#include "file/file_factory.h"

namespace vantrel {

CPcmSound::CPcmSound(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CPcmSound::~CPcmSound() = default;

void CPcmSound::setFormat(int sampleRate, int bitsPerSample, int channels, size_t byteSize) {
    m_sampleRate = sampleRate;
    m_bitsPerSample = bitsPerSample;
    m_channels = channels;
    m_byteSize = byteSize;
}

bool CPcmSound::open(std::shared_ptr<CFile> file) {
    if (m_opened) closeData();
    m_opened = false;
    // Reopening drops any partner, so playback starts again from this file's own data.
    m_partner.reset();
    m_file.reset();
    if (!file || file->seek(0, SEEK_SET) != 0) return true;
    if (openData(*file)) return true;
    m_file = std::move(file);
    m_opened = true;
    return false;
}

std::string CPcmSound::loopPartnerName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) dot = path.size();
    // Example: "bgm/theme_a.ogg" gives "bgm/theme_b.ogg", and "theme_a" gives "theme_b". A dot
    // inside a directory name is ignored, and a name without "_a" before its extension gives "".
    if (dot - nameStart < 2 || path.compare(dot - 2, 2, "_a") != 0) return "";
    return path.substr(0, dot - 1) + "b" + path.substr(dot);
}

std::unique_ptr<CPcmSound> CPcmSound::openLoopPartner() const {
    const std::string name = loopPartnerName(m_file->path());
    if (name.empty() || !m_fileFactory) return nullptr;
    std::shared_ptr<CFile> file = m_fileFactory->create();
    if (file->open(name)) return nullptr;
    std::unique_ptr<CPcmSound> partner = createSibling();
    if (partner->open(file)) return nullptr;
    // The player was set up for this file's format; a partner in another
    // format would play as noise.
    if (partner->m_sampleRate != m_sampleRate || partner->m_bitsPerSample != m_bitsPerSample ||
        partner->m_channels != m_channels) {
        log(1, "音声 %s の形式が %s と違うので続けて再生できません", name.c_str(),
            m_file->path().c_str());
        return nullptr;
    }
    return partner;
}

long CPcmSound::read(void* buffer, size_t bytes) {
    if (!m_opened) return -1;
    if (m_partner) return m_partner->read(buffer, bytes);
    const long got = readData(buffer, bytes);
    if (got < 0) return -1;
    // Decoders deliver whole sample frames, so only a read short of the last
    // whole frame requested means the end of the data.
    const size_t frame = size_t(m_channels) * size_t(m_bitsPerSample / 8);
    // Example: for 16-bit stereo the frame is 4 bytes, so a request of 1026 counts as full once
    // 1024 bytes arrive.
    if (static_cast<size_t>(got) >= bytes - bytes % frame) return got;
    if (std::unique_ptr<CPcmSound> partner = openLoopPartner()) {
        m_partner = std::move(partner);
        // The rest of the buffer is filled from the partner, which keeps serving later reads.
        const long more = m_partner->read(static_cast<char*>(buffer) + got, bytes - got);
        return more < 0 ? -1 : got + more;
    }
    // An "_a" file whose partner cannot be used loops on itself instead.
    if (!loopPartnerName(m_file->path()).empty()) rewindData();
    return got;
}

void CPcmSound::rewind() {
    if (!m_opened) return;
    if (m_partner)
        m_partner->rewind();
    else
        rewindData();
}

}  // namespace vantrel
