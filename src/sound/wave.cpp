/*
 * Reads RIFF WAVE files of integer PCM for CPcmSound. openData checks the RIFF and WAVE tags,
 * walks the chunks to "fmt " and validates it, then walks on to "data" and records where the
 * samples start and how many whole frames there are. readData then reads straight from the CFile
 * passed to openData, whose position it relies on: findChunk leaves it at the first sample and
 * rewindData seeks it back there. CWaveLoader registers the "wav" extensions and hands loading to
 * loadPcmSound.
 */
#include "sound/wave.h"

#include <cstdio>
#include <cstring>

#include "debug/log.h"
#include "file/file.h"

namespace vantrel {

namespace {

// True only when every requested byte was read.
bool readExact(CFile& file, void* buffer, size_t length) {
    return file.read(buffer, length) == length;
}

bool readU16(CFile& file, uint16_t& value) {
    uint8_t b[2];
    if (!readExact(file, b, 2)) return false;
    // Little-endian: bytes 0x44 0xAC give 0xAC44, which is 44100.
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool readU32(CFile& file, uint32_t& value) {
    uint8_t b[4];
    if (!readExact(file, b, 4)) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// Skips chunks until the one named `id`; leaves the file at its data and
// returns its start and size. Chunks of odd size are followed by a pad byte.
bool findChunk(CFile& file, const char* id, long& start, uint32_t& size) {
    // Fails when a chunk header cannot be read, so a file without the chunk ends at end of file.
    for (;;) {
        char name[4];
        if (!readExact(file, name, 4) || !readU32(file, size)) return false;
        start = file.tell();
        if (start < 0) return false;
        if (std::memcmp(name, id, 4) == 0) return true;
        // The pad byte is skipped too, so a chunk of size 7 advances 8 bytes.
        if (file.seek(long(size) + (size & 1), SEEK_CUR) != 0) return false;
    }
}

}  // namespace

CWave::CWave(std::shared_ptr<CFileFactory> fileFactory) : CPcmSound(std::move(fileFactory)) {}

CWave::~CWave() = default;

bool CWave::openData(CFile& file) {
    const char* name = file.path().c_str();
    char tag[4];
    uint32_t riffSize;
    if (!readExact(file, tag, 4) || std::memcmp(tag, "RIFF", 4) != 0 || !readU32(file, riffSize) ||
        !readExact(file, tag, 4) || std::memcmp(tag, "WAVE", 4) != 0) {
        log(3, "音声 %s は WAVE ファイルではありません", name);
        return true;
    }
    long fmtStart;
    uint32_t fmtSize;
    if (!findChunk(file, "fmt ", fmtStart, fmtSize) || fmtSize < 16) {
        log(1, "音声 %s (WAVE) に fmt チャンクがありません", name);
        return true;
    }
    uint16_t formatTag, channels, blockAlign, bits;
    uint32_t rate, byteRate;
    if (!readU16(file, formatTag) || !readU16(file, channels) || !readU32(file, rate) ||
        !readU32(file, byteRate) || !readU16(file, blockAlign) || !readU16(file, bits)) {
        log(1, "音声 %s (WAVE) が途中で切れています", name);
        return true;
    }
    // Whole bytes of 8 to 32 bits and a non-zero rate: anything else cannot be
    // played even when the header is self-consistent.
    const bool sizesOk = bits % 8 == 0 && bits >= 8 && bits <= 32 && rate > 0;
    // The rates must match the format exactly: 44100 Hz stereo 16-bit needs a byte rate of 176400
    // and a block align of 4.
    if (formatTag != 1 || (channels != 1 && channels != 2) || !sizesOk ||
        byteRate != uint64_t(channels) * rate * (bits / 8) || blockAlign != channels * (bits / 8)) {
        log(1, "音声 %s は対応していない WAVE 形式です (形式 %u、%u チャンネル、%u Hz、%u ビット)",
            name, formatTag, channels, rate, bits);
        return true;
    }
    long dataStart;
    uint32_t dataSize;
    // The fmt chunk may be longer than the 16 bytes read, so the search for data restarts just
    // past it and its pad byte.
    if (file.seek(fmtStart + long(fmtSize) + (fmtSize & 1), SEEK_SET) != 0 ||
        !findChunk(file, "data", dataStart, dataSize)) {
        log(1, "音声 %s (WAVE) に data チャンクがありません", name);
        return true;
    }
    const long fileSize = file.size();
    // Rejects a data chunk that claims more bytes than remain after its start.
    if (fileSize < 0 || uint64_t(fileSize - dataStart) < dataSize) {
        log(1, "音声 %s (WAVE) のデータが途中で切れています (%u バイトのうち %ld バイト)", name,
            dataSize, fileSize < 0 ? 0L : fileSize - dataStart);
        return true;
    }
    // Whole sample frames only.
    dataSize -= dataSize % blockAlign;
    m_file = &file;
    m_dataSize = dataSize;
    m_dataStart = dataStart;
    m_delivered = 0;
    setFormat(int(rate), bits, channels, dataSize);
    return false;
}

void CWave::closeData() {
    m_file = nullptr;
}

long CWave::readData(void* buffer, size_t bytes) {
    if (!m_file) return -1;
    // Clamped to the bytes still left in the data chunk, so chunks that follow it are never
    // returned as samples; 0 means the end.
    const size_t want = std::min<size_t>(bytes, m_dataSize - m_delivered);
    if (want == 0) return 0;
    const size_t got = m_file->read(buffer, want);
    // A short read is an error, because the size check in openData promised the bytes were there.
    if (got != want) {
        log(1, "音声 %s (WAVE) を読めません", m_file->path().c_str());
        return -1;
    }
    m_delivered += uint32_t(got);
    return long(got);
}

void CWave::rewindData() {
    if (!m_file) return;
    // Puts the file back at the first sample and resets the count that readData clamps against.
    m_file->seek(m_dataStart, SEEK_SET);
    m_delivered = 0;
}

std::unique_ptr<CPcmSound> CWave::createSibling() const {
    return std::make_unique<CWave>(fileFactory());
}

CWaveLoader::CWaveLoader(std::shared_ptr<CFileFactory> fileFactory)
    : m_fileFactory(std::move(fileFactory)) {}

CWaveLoader::~CWaveLoader() = default;

void CWaveLoader::getExtensions(std::vector<std::string>& list) const {
    list.push_back("wav");
    list.push_back("WAV");
}

bool CWaveLoader::load(std::unique_ptr<ISound>& sound, std::shared_ptr<CFile> file) {
    return loadPcmSound<CWave>(m_fileFactory, sound, std::move(file));
}

}  // namespace vantrel
