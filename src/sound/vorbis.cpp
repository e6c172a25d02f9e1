/*
 * Decodes an Ogg Vorbis file to 16-bit PCM for CPcmSound by copying the whole file into m_data and
 * feeding libvorbisfile through the four static callbacks, which read and seek a cursor over that
 * buffer. openData fills the buffer, opens the decoder and reports the format; readData then pulls
 * frame-aligned PCM, rewindData reopens the decoder from the start, and closeData frees both.
 * CVorbisLoader registers the "ogg" extensions and hands loading to loadPcmSound.
 */
#include "sound/vorbis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debug/log.h"
#include "file/file.h"

namespace vantrel {

CVorbis::CVorbis(std::shared_ptr<CFileFactory> fileFactory) : CPcmSound(std::move(fileFactory)) {}

CVorbis::~CVorbis() {
    closeData();
}

// Behaves like fread over m_data: it returns whole items only, so with 10 bytes left and size 4 it
// copies 8 bytes and returns 2, and it returns 0 at the end.
size_t CVorbis::readCallback(void* ptr, size_t size, size_t count, void* source) {
    auto* self = static_cast<CVorbis*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (self->m_data.size() - self->m_cursor) / size);
    std::memcpy(ptr, self->m_data.data() + self->m_cursor, items * size);
    self->m_cursor += items * size;
    return items;
}

int CVorbis::seekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* self = static_cast<CVorbis*>(source);
    ogg_int64_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = ogg_int64_t(self->m_cursor);
            break;
        case SEEK_END:
            base = ogg_int64_t(self->m_data.size());
            break;
        default:
            return -1;
    }
    const ogg_int64_t target = base + offset;
    // Seeking exactly to the end is allowed; anything before the start or past the end fails with
    // -1, so the cursor always stays within m_data.
    if (target < 0 || target > ogg_int64_t(self->m_data.size())) return -1;
    self->m_cursor = size_t(target);
    return 0;
}

// The bytes belong to this object and closeData frees them, so there is nothing to release when
// ov_clear calls this.
int CVorbis::closeCallback(void*) {
    return 0;
}

long CVorbis::tellCallback(void* source) {
    return long(static_cast<CVorbis*>(source)->m_cursor);
}

// Returns the libvorbisfile result, 0 on success; any previous decoder is cleared first and the
// cursor set back to the first byte.
int CVorbis::openMemory() {
    if (m_vorbisOpen) ov_clear(&m_vorbis);
    m_vorbisOpen = false;
    m_cursor = 0;
    const ov_callbacks callbacks = {readCallback, seekCallback, closeCallback, tellCallback};
    const int result = ov_open_callbacks(this, &m_vorbis, nullptr, 0, callbacks);
    m_vorbisOpen = result == 0;
    return result;
}

bool CVorbis::openData(CFile& file) {
    closeData();
    m_name = file.path();
    const long size = file.size();
    if (size <= 0) {
        log(3, "音声 %s は空か読めません", m_name.c_str());
        return true;
    }
    m_data.resize(size_t(size));
    if (file.read(m_data.data(), m_data.size()) != m_data.size()) {
        log(1, "音声 %s を読めません", m_name.c_str());
        closeData();
        return true;
    }
    const int result = openMemory();
    if (result != 0) {
        // Files that are not Ogg at all are left to the other loaders quietly.
        const bool ogg = m_data.size() >= 4 && std::memcmp(m_data.data(), "OggS", 4) == 0;
        // Data that starts with "OggS" but still fails is logged at level 1; anything else at
        // level 3.
        log(ogg ? 1 : 3, "音声 %s は Ogg Vorbis として開けません (%d)", m_name.c_str(), result);
        closeData();
        return true;
    }
    const vorbis_info* info = ov_info(&m_vorbis, -1);
    const ogg_int64_t samples = ov_pcm_total(&m_vorbis, -1);
    if (!info || info->channels < 1 || info->rate <= 0 || samples < 0) {
        log(1, "音声 %s (Ogg Vorbis) の形式を読めません", m_name.c_str());
        closeData();
        return true;
    }
    m_channels = info->channels;
    // The byte count is samples per channel times channels times 2 bytes; 44100 stereo samples
    // give 176400 bytes.
    setFormat(int(info->rate), 16, info->channels, size_t(samples) * size_t(info->channels) * 2);
    return false;
}

void CVorbis::closeData() {
    if (m_vorbisOpen) ov_clear(&m_vorbis);
    m_vorbisOpen = false;
    m_data.clear();
    m_data.shrink_to_fit();
    m_cursor = 0;
}

long CVorbis::readData(void* buffer, size_t bytes) {
    if (!m_vorbisOpen) return -1;
    // Whole sample frames only, so that every read stays frame-aligned.
    const size_t frame = size_t(m_channels) * 2;
    // A stereo frame is 4 bytes, so a request for 4099 bytes reads 4096.
    bytes -= bytes % frame;
    size_t got = 0;
    while (got < bytes) {
        int section = 0;
        // ov_read takes an int length, so each call asks for at most 1 MiB.
        const long chunk = long(std::min<size_t>(bytes - got, 1 << 20));
        const long n =
            ov_read(&m_vorbis, static_cast<char*>(buffer) + got, int(chunk), 0, 2, 1, &section);
        // A return of 0 is the end of the stream, so a short count means the sound is finished.
        if (n == 0) break;
        if (n == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
        if (n < 0) {
            log(1, "音声 %s (Ogg Vorbis) を復号できません (%ld)", m_name.c_str(), n);
            return -1;
        }
        got += size_t(n);
    }
    return long(got);
}

void CVorbis::rewindData() {
    // Nothing is loaded, so there is no decoder to reopen.
    if (m_data.empty()) return;
    openMemory();
}

std::unique_ptr<CPcmSound> CVorbis::createSibling() const {
    return std::make_unique<CVorbis>(fileFactory());
}

CVorbisLoader::CVorbisLoader(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CVorbisLoader::~CVorbisLoader() = default;

void CVorbisLoader::getExtensions(std::vector<std::string>& list) const {
    list.push_back("ogg");
    list.push_back("OGG");
}

bool CVorbisLoader::load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    return loadPcmSound<CVorbis>(m_fileFactory, sound, std::move(file));
}

}  // namespace vantrel
