// JPEG decoding. libjpeg reports errors through the error manager, which
// leaves by longjmp; everything between setjmp and a possible jump lives in
// RunDecode, which owns no object with a destructor.
#include "graphics/image/jpg_codec.h"

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "debug/log.h"
#include "file/file.h"
#include "graphics/image/alpha_merge.h"

namespace vantrel {

namespace {

// Largest JPEG file read into memory.
constexpr long kMaxFileSize = 256L << 20;
// Rows handed to libjpeg per call (its merged upsampler makes two at a time).
constexpr int kRowsPerRead = 16;
// libjpeg's own memory (the whole-picture coefficient buffers of progressive
// files) may use this much, plus kMemoryPerFileByte for every byte of the
// file: a smooth 16384x16384 progressive picture needs about 800 MB and is
// several hundred kilobytes long. A decode that needs more is refused.
constexpr long kMemoryBase = 64L << 20;
constexpr long kMemoryPerFileByte = 1024;
// Pixels a file may claim beyond what its bytes can code: every 8x8 block of
// the full-resolution component costs at least one bit, so one byte codes at
// most 512 pixels.
constexpr uint64_t kFreePixels = uint64_t(4096) * 4096;
constexpr uint64_t kPixelsPerFileByte = 512;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    const char* name;
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
        // libjpeg asks for a backing store once its memory limit is reached.
        log(1, "画像 %s を読めません (JPEG): 展開に必要なメモリが多すぎます", err->name);
    } else {
        char text[JMSG_LENGTH_MAX];
        cinfo->err->format_message(cinfo, text);
        log(1, "画像 %s を読めません (JPEG): %s", err->name, text);
    }
    longjmp(err->jump, 1);
}

// Warnings are not fatal to libjpeg, but data that ends early would leave the
// rest of the picture grey: that is treated as a failure.
void Message(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) Fail(cinfo);
}

struct DecodeJob {
    ISurface* surface = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    const uint8_t* alphaData = nullptr;
    size_t alphaSize = 0;
    std::vector<uint8_t>* alphaBuffer = nullptr;
    jpeg_decompress_struct main{};
    jpeg_decompress_struct alpha{};
    ErrorManager error{};
    bool mainCreated = false;
    bool alphaCreated = false;
    bool initialised = false;
    bool locked = false;
};

void ApplySettings(jpeg_decompress_struct& cinfo) {
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.quantize_colors = FALSE;
    cinfo.dither_mode = JDITHER_NONE;
    cinfo.desired_number_of_colors = 216;
    cinfo.two_pass_quantize = FALSE;
}

bool TooLarge(const jpeg_decompress_struct& cinfo, const char* name) {
    if (cinfo.image_width <= JDIMENSION(kMaxImageDimension) &&
        cinfo.image_height <= JDIMENSION(kMaxImageDimension))
        return false;
    log(1, "画像 %s は大きすぎます (%ux%u)", name, unsigned(cinfo.image_width),
        unsigned(cinfo.image_height));
    return true;
}

// Refuses a picture larger than its file can code before any pixel is
// allocated.
bool TooLargeForFile(const jpeg_decompress_struct& cinfo, size_t fileSize, const char* name) {
    const uint64_t pixels = uint64_t(cinfo.image_width) * uint64_t(cinfo.image_height);
    if (pixels <= kFreePixels + uint64_t(fileSize) * kPixelsPerFileByte) return false;
    log(1, "画像 %s のデータが大きさ (%ux%u) に対して足りません", name, unsigned(cinfo.image_width),
        unsigned(cinfo.image_height));
    return true;
}

void LimitMemory(jpeg_decompress_struct& cinfo, size_t fileSize) {
    const uint64_t limit = uint64_t(kMemoryBase) + uint64_t(fileSize) * kMemoryPerFileByte;
    cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(limit, uint64_t(LONG_MAX)));
}

bool RunDecode(DecodeJob& job) {
    if (setjmp(job.error.jump)) return true;
    jpeg_decompress_struct& main = job.main;
    jpeg_create_decompress(&main);
    job.mainCreated = true;
    LimitMemory(main, job.size);
    jpeg_mem_src(&main, job.data, static_cast<unsigned long>(job.size));
    jpeg_read_header(&main, TRUE);
    if (TooLarge(main, job.error.name) || TooLargeForFile(main, job.size, job.error.name))
        return true;
    const JDIMENSION width = main.image_width, height = main.image_height;

    const bool withAlpha = job.alphaData != nullptr;
    if (withAlpha) {
        jpeg_decompress_struct& alpha = job.alpha;
        alpha.err = &job.error.pub;
        jpeg_create_decompress(&alpha);
        job.alphaCreated = true;
        LimitMemory(alpha, job.alphaSize);
        jpeg_mem_src(&alpha, job.alphaData, static_cast<unsigned long>(job.alphaSize));
        jpeg_read_header(&alpha, TRUE);
        if (alpha.num_components != 1 || alpha.image_width != width ||
            alpha.image_height != height) {
            log(1, "画像 %s のアルファ画像が合いません (%d 成分、%ux%u)", job.error.name,
                alpha.num_components, unsigned(alpha.image_width), unsigned(alpha.image_height));
            return true;
        }
        alpha.out_color_space = JCS_GRAYSCALE;
        ApplySettings(alpha);
        // The alpha rows are read in step with the colour rows and merged
        // while those are still in the cache.
        const size_t chunk = size_t(width) * size_t(kRowsPerRead);
        if (job.alphaBuffer->size() < chunk) job.alphaBuffer->resize(chunk);
    }
    int format;
    if (main.num_components == 3) {
        main.out_color_space = JCS_EXT_BGRX;
        format = withAlpha ? ISurface::PIXEL_32 : ISurface::PIXEL_24;
    } else if (main.num_components == 1 && !withAlpha) {
        main.out_color_space = JCS_GRAYSCALE;
        format = ISurface::PIXEL_8;
    } else {
        log(1, "画像 %s は対応していない JPEG 形式です (%d 成分%s)", job.error.name,
            main.num_components, withAlpha ? "、アルファ付き" : "");
        return true;
    }
    ApplySettings(main);
    ISurface* surface = job.surface;
    // Every byte of every row is decoded (the X byte too), so the new pixels
    // are not cleared first.
    if (surface->Init(int(width), int(height), format, ISurface::FLAG_OVERWRITTEN)) return true;
    job.initialised = true;
    surface->Lock();
    job.locked = true;
    jpeg_start_decompress(&main);
    if (withAlpha) jpeg_start_decompress(&job.alpha);
    JSAMPROW rows[kRowsPerRead];
    const AlphaMergeRow merge = ActiveAlphaMergeRow();
    while (main.output_scanline < main.output_height) {
        const JDIMENSION first = main.output_scanline;
        JDIMENSION count = main.output_height - first;
        if (count > JDIMENSION(kRowsPerRead)) count = kRowsPerRead;
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = surface->GetLine(int(first + i));
            if (!rows[i]) ERREXIT(&main, JERR_BUFFER_SIZE);
        }
        count = jpeg_read_scanlines(&main, rows, count);
        if (!withAlpha) continue;
        // The alpha of the rows just read, then into every fourth byte.
        jpeg_decompress_struct& alpha = job.alpha;
        JSAMPROW alphaRows[kRowsPerRead];
        for (JDIMENSION i = 0; i < count; ++i)
            alphaRows[i] = job.alphaBuffer->data() + size_t(i) * width;
        JDIMENSION done = 0;
        while (done < count && alpha.output_scanline < alpha.output_height)
            done += jpeg_read_scanlines(&alpha, alphaRows + done, count - done);
        for (JDIMENSION i = 0; i < done; ++i) merge(rows[i], alphaRows[i], width);
    }
    surface->Unlock();
    job.locked = false;
    jpeg_finish_decompress(&main);
    if (withAlpha) jpeg_finish_decompress(&job.alpha);
    return false;
}

}  // namespace

void CJpg::GetExtensions(std::vector<std::string>& list) const {
    list.push_back("jpg");
    list.push_back("jpeg");
    list.push_back("JPG");
    list.push_back("JPEG");
}

bool CJpg::Load(ISurface* surface, CFile& file) {
    const long size = file.size();
    if (size < 2 || size > kMaxFileSize) return true;
    uint8_t head[2];
    if (file.read(head, 2) != 2 || head[0] != 0xFF || head[1] != 0xD8) return true;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(size) + 4096]);
    if (!data) return true;
    data[0] = head[0];
    data[1] = head[1];
    if (file.read(data.get() + 2, size_t(size) - 2) != size_t(size) - 2) return true;
    m_name = file.path();
    const bool failed = Decode(surface, data.get(), size_t(size), nullptr, 0);
    m_name = "JPEG";
    return failed;
}

bool CJpg::Decode(ISurface* surface, const uint8_t* data, size_t size, const uint8_t* alphaData,
                  size_t alphaSize) {
    if (!surface || !data || size <= 1 || data[0] != 0xFF || data[1] != 0xD8) return true;
    if (alphaData && alphaSize == 0) alphaData = nullptr;
    auto job = std::make_unique<DecodeJob>();
    job->surface = surface;
    job->data = data;
    job->size = size;
    job->alphaData = alphaData;
    job->alphaSize = alphaSize;
    job->alphaBuffer = &m_alphaBuffer;
    job->error.name = m_name.c_str();
    job->main.err = jpeg_std_error(&job->error.pub);
    job->error.pub.error_exit = Fail;
    job->error.pub.emit_message = Message;
    const bool failed = RunDecode(*job);
    if (job->locked) surface->Unlock();
    // Rows a failed decode did not reach are cleared, as a plain Init leaves them.
    if (failed && job->initialised) surface->Clear();
    if (job->alphaCreated) jpeg_destroy_decompress(&job->alpha);
    if (job->mainCreated) jpeg_destroy_decompress(&job->main);
    return failed;
}

}  // namespace vantrel
