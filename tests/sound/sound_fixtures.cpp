/*
 * Builds sound test inputs in memory: little-endian integer helpers feed a RIFF chunk writer,
 * which `makeWave` uses to assemble a WAVE file from a `WaveSpec`. `rampPcm16` produces a counting
 * 16-bit pattern through `pcm16`. `encodeOgg` drives libvorbis and libogg to encode a 440 Hz sine
 * at half amplitude into a complete Ogg Vorbis byte string. None of the functions touch the disk;
 * callers write the results to files themselves.
 */
#include "sound_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace vantrel::test {

namespace {
std::string u16(unsigned v) {
    // Low byte first, as RIFF requires.
    return {char(v & 0xff), char(v >> 8 & 0xff)};
}
std::string u32(uint32_t v) {
    return {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
}
}  // namespace

std::string chunk(const std::string& id, const std::string& body) {
    // The size field keeps the unpadded length. For example, "abc" becomes "LIST", 3, 0, 0, 0,
    // "abc", then a zero byte: 12 bytes.
    std::string out = id + u32(uint32_t(body.size())) + body;
    if (body.size() % 2) out += '\0';
    return out;
}

std::string makeWave(const WaveSpec& s) {
    // Bytes per frame, using integer division: stereo 16-bit gives 4, and 12-bit mono gives 1.
    const int align = s.channels * (s.bits / 8);
    const std::string fmt = u16(unsigned(s.formatTag)) + u16(unsigned(s.channels)) +
                            u32(uint32_t(s.rate)) + u32(uint32_t(align * s.rate)) +
                            u16(unsigned(align)) + u16(unsigned(s.bits));
    // A non-negative `declaredDataSize` lets the header claim more or fewer bytes than follow.
    const uint32_t declared =
        s.declaredDataSize < 0 ? uint32_t(s.data.size()) : uint32_t(s.declaredDataSize);
    const std::string body =
        "WAVE" + s.before + chunk("fmt ", fmt) + s.between + "data" + u32(declared) + s.data;
    // The RIFF size counts every byte after the size field.
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

std::string pcm16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t v : samples) out += u16(uint16_t(v));
    return out;
}

std::string rampPcm16(size_t frames, int channels, int start) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames * size_t(channels); ++i)
        samples.push_back(int16_t(start + int(i % 30000)));
    return pcm16(samples);
}

std::string encodeOgg(int rate, int channels, long frames) {
    vorbis_info info;
    vorbis_info_init(&info);
    // Uses VBR at quality 0.4 and aborts if the encoder cannot be set up.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    std::string out;
    auto writePage = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) writePage(page);

    long done = 0;
    bool eos = false;
    bool ended = false;
    while (!eos) {
        // Feeds at most 1024 frames per pass. Once all frames are in, a single `wrote(0)` marks
        // end of input, and the loop keeps draining blocks until a page with the end-of-stream
        // flag is written.
        const long n = std::min(frames - done, 1024L);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] =
                        0.5f * float(std::sin(2 * M_PI * 440.0 * double(done + i) / rate));
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        } else if (!ended) {
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    writePage(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    // Releases the encoder state in the reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace vantrel::test
