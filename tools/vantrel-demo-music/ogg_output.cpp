/*
 * Encodes a synthesized stereo track as Ogg Vorbis in memory and writes it to a file. encodeOgg
 * sets up the Vorbis encoder at the track's rate, sends the three header packets and flushes them
 * to pages. It then feeds samples in chunks of at most 1024 frames and, after each chunk, drains
 * the finished blocks into pages until a page marked end-of-stream appears. writeOgg writes the
 * returned bytes in one call and treats an empty result as failure.
 */
#include "ogg_output.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace vantrel {

std::string encodeOgg(const CSynthTrack& track, int serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    std::string out;
    // If the encoder cannot be set up for these settings, the empty string returned tells writeOgg
    // to fail.
    if (vorbis_encode_init_vbr(&info, 2, track.rate(), 0.1f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "vantrel-demo-music");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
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

    const size_t frames = track.frames();
    size_t done = 0;
    bool ended = false, eos = false;
    while (!eos) {
        // Example: 3000 frames go in as 1024, 1024 and 952, after which n stays 0.
        const size_t n = std::min<size_t>(frames - done, 1024);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            std::copy_n(track.left().begin() + long(done), n, buffer[0]);
            std::copy_n(track.right().begin() + long(done), n, buffer[1]);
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
                    // The outer loop ends only after a page flagged end-of-stream has been
                    // appended.
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    // Encoder state is freed in the reverse order of its set-up.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

bool writeOgg(const std::string& path, const CSynthTrack& track, int serial) {
    const std::string bytes = encodeOgg(track, serial);
    // Returning before fopen means no file is created when encoding produced nothing.
    if (bytes.empty()) return true;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return true;
    const bool failed = std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size();
    // Failure covers both a short write and a failed close; fclose runs in either case.
    return std::fclose(f) != 0 || failed;
}

}  // namespace vantrel
