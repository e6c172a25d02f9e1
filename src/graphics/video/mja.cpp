/*
 * Plays an MJA movie into a surface. Open checks the 8-byte header, indexes each frame's offset
 * and lengths, sizes the read buffers and decodes frame 0. Update then picks the frame due by the
 * tween frame clock and decodes it. Each frame is a little-endian length and that many colour
 * bytes, followed in alpha movies by a second length and alpha bytes. Open returns true on
 * failure, and a zero m_period marks a movie that is not playing.
 */
#include "graphics/video/mja.h"

#include <cstdio>
#include <cstring>

#include "debug/log.h"
#include "file/file.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

namespace {
constexpr size_t kHeaderSize = 8;

// A little-endian 32-bit value; false when fewer than 4 bytes were read.
bool ReadLength(CFile& file, uint32_t& value, size_t& got) {
    uint8_t bytes[4];
    got = file.read(bytes, 4);
    if (got != 4) return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
            uint32_t(bytes[3]) << 24;
    return true;
}
}  // namespace

CMja::CMja() = default;
CMja::~CMja() = default;

bool CMja::Open(SurfacePtr surface, std::shared_ptr<CFile> file, bool loop) {
    m_surface = std::move(surface);
    m_file = std::move(file);
    m_loop = loop;
    m_started = false;
    m_start = 0;
    m_period = 0.0;
    m_frames.clear();
    // Every field is reset first, so a failed Open leaves m_period at 0 and Update does nothing.
    if (!m_surface || !m_file) return true;
    const char* name = m_file->path().c_str();

    uint8_t header[kHeaderSize];
    if (m_file->seek(0, SEEK_SET) != 0 || m_file->read(header, kHeaderSize) != kHeaderSize ||
        std::memcmp(header, "MJA", 3) != 0) {
        log(1, "ムービー %s は MJA ファイルではありません", name);
        return true;
    }
    m_flags = header[3];
    const uint32_t fps = uint32_t(header[4]) | uint32_t(header[5]) << 8 |
                         uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
    // The frame period divides by the rate.
    if (fps == 0) {
        log(1, "ムービー %s のフレームレートが 0 です", name);
        return true;
    }
    // A damaged index fails the open; a clean end of file returns false.
    if (Index()) return true;
    if (m_frames.empty()) {
        log(1, "ムービー %s にフレームがありません", name);
        return true;
    }
    uint32_t largest = 0, largestAlpha = 0;
    for (const CFrame& frame : m_frames) {
        if (frame.length > largest) largest = frame.length;
        if (frame.alphaLength > largestAlpha) largestAlpha = frame.alphaLength;
    }
    // The buffers are sized once for the largest frame, so ShowFrame can read any frame into them.
    m_colour.assign(largest, 0);
    m_alpha.assign(largestAlpha, 0);
    if (ShowFrame(0)) {
        log(1, "ムービー %s の最初のフレームを展開できません", name);
        return true;
    }
    // Set last; a 25 fps movie gives a period of 40 ms.
    m_period = 1000.0 / double(fps);
    return false;
}

bool CMja::Index() {
    CFile& file = *m_file;
    const long size = file.size();
    const char* name = file.path().c_str();
    long position = long(kHeaderSize);
    const bool alpha = HasAlpha();
    // Every length is checked against the bytes left before it is trusted,
    // so a damaged length can neither allocate nor seek past the end.
    auto fits = [&](uint32_t length) {
        // With a 100-byte file, position 12 and length 90, only 88 bytes remain, so the frame is
        // rejected. The size >= position test keeps the subtraction from going negative.
        return size >= position && uint64_t(length) <= uint64_t(size - position);
    };
    for (;;) {
        uint32_t length = 0;
        size_t got = 0;
        if (!ReadLength(file, length, got)) {
            // Reading no bytes at a frame boundary is the normal end of the movie.
            if (got == 0) return false;
            log(1, "ムービー %s のフレーム %zu の長さが途中で切れています", name, m_frames.size());
            return true;
        }
        position += 4;
        CFrame frame;
        frame.offset = position;
        frame.length = length;
        if (!fits(length)) {
            log(1, "ムービー %s のフレーム %zu の長さ (%u バイト) がファイルの残りを超えています",
                name, m_frames.size(), unsigned(length));
            return true;
        }
        position += long(length);
        if (alpha) {
            // The seek skips the unread colour bytes to reach the alpha length.
            if (file.seek(position, SEEK_SET) != 0 || !ReadLength(file, length, got)) {
                log(1, "ムービー %s のフレーム %zu にアルファ画像がありません", name,
                    m_frames.size());
                return true;
            }
            position += 4;
            if (!fits(length)) {
                log(1,
                    "ムービー %s のフレーム %zu のアルファ画像の長さ (%u バイト) がファイルの残りを"
                    "超えています",
                    name, m_frames.size(), unsigned(length));
                return true;
            }
            frame.alphaLength = length;
            position += long(length);
        }
        // Moves the cursor past the frame data to the next length.
        if (file.seek(position, SEEK_SET) != 0) return true;
        m_frames.push_back(frame);
    }
}

bool CMja::ShowFrame(size_t index) {
    const CFrame& frame = m_frames[index];
    CFile& file = *m_file;
    if (file.seek(frame.offset, SEEK_SET) != 0 ||
        file.read(m_colour.data(), frame.length) != frame.length)
        return true;
    if (!HasAlpha())
        return m_jpg.Decode(m_surface.get(), m_colour.data(), frame.length, nullptr, 0);
    // After the colour bytes the cursor sits on the alpha length, which the index already holds,
    // so those 4 bytes are skipped.
    if (file.seek(4, SEEK_CUR) != 0 ||
        file.read(m_alpha.data(), frame.alphaLength) != frame.alphaLength)
        return true;
    return m_jpg.Decode(m_surface.get(), m_colour.data(), frame.length, m_alpha.data(),
                        frame.alphaLength);
}

void CMja::Update() {
    if (m_period == 0.0) return;
    const int64_t now = CurrentTweenTime();
    if (!m_started) {
        // Frame 0 stays on screen for the first period.
        m_started = true;
        m_start = now;
        return;
    }
    const size_t count = m_frames.size();
    // In frames, compared as a double: a huge frame rate gives a quotient
    // that no integer holds.
    const double elapsed = now < m_start ? 0.0 : double(now - m_start) / m_period;
    size_t index = 0;
    // With 10 frames, an elapsed value of 9 or more shows frame 9. The clock then restarts for a
    // looping movie; otherwise m_period is cleared and later updates return at once.
    if (elapsed < double(count - 1)) {
        index = size_t(elapsed);
    } else {
        if (m_loop)
            m_start = now;  // the next update shows frame 0 again
        else
            m_period = 0.0;
        index = count - 1;
    }
    ShowFrame(index);
}

}  // namespace vantrel
