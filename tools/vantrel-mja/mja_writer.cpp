/*
 * Writes MJA movies. The header is the letters MJA, one alpha flag byte and the frame rate as a
 * little-endian 32-bit number. Each frame then holds a length-prefixed JPEG of the colour and,
 * when the flag is set, a length-prefixed greyscale JPEG of the alpha. JPEGs are made in memory
 * with libjpeg, whose fatal errors become a longjmp back into Compress, so a bad frame yields an
 * empty string instead of ending the program. The constructor writes the header at once, so the
 * alpha flag and frame rate are fixed before any Add, which returns true on failure.
 */
#include "mja_writer.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

namespace vantrel {

namespace {
// Least significant byte first: 30 becomes 1E 00 00 00.
void PutLittle32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char(value >> (8 * i) & 0xFF));
}

// pub must stay the first member so that the cinfo->err pointer libjpeg holds can be cast back to
// the whole struct in Fail.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump to the setjmp in
// Compress.
[[noreturn]] void Fail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Compresses into `out`; everything between setjmp and a possible jump is
// plain data.
bool Compress(jpeg_compress_struct& cinfo, const std::vector<const uint8_t*>& rows, int width,
              int components, int quality, unsigned char*& out, unsigned long& size,
              ErrorManager& error) {
    if (setjmp(error.jump)) return true;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(rows.size());
    cinfo.input_components = components;
    // Four-component rows are read as blue, green, red and an ignored byte; one-component rows as
    // grey.
    cinfo.in_color_space = components == 4 ? JCS_EXT_BGRX : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows[cinfo.next_scanline]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return false;
}
}  // namespace

std::string EncodeJpeg(const std::vector<const uint8_t*>& rows, int width, int components,
                       int quality) {
    jpeg_compress_struct cinfo{};
    ErrorManager error{};
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = Fail;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool failed = Compress(cinfo, rows, width, components, quality, out, size, error);
    // Runs whether or not compression failed, releasing libjpeg's state.
    jpeg_destroy_compress(&cinfo);
    std::string bytes;
    if (!failed && out) bytes.assign(reinterpret_cast<const char*>(out), size);
    // Released even when compression failed; freeing a null pointer does nothing.
    std::free(out);
    return bytes;
}

CMjaWriter::CMjaWriter(std::ostream& out, uint32_t fps, bool withAlpha, int quality)
    : m_out(out), m_alpha(withAlpha), m_quality(quality) {
    std::string header = "MJA";
    header.push_back(withAlpha ? char(1) : char(0));
    PutLittle32(header, fps);
    m_out << header;
}

bool CMjaWriter::Add(CSurface& picture) {
    const int width = picture.GetWidth(), height = picture.GetHeight();
    // An empty picture is refused as a failure.
    if (width <= 0 || height <= 0) return true;
    const bool grey = picture.GetPixelBits() == ISurface::PIXEL_8;
    std::vector<uint8_t> widened;
    std::vector<const uint8_t*> rows;
    if (grey) {
        // Grey pictures become grey colour, so that every frame has three components.
        widened.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = picture.GetLine(y);
            uint8_t* out = widened.data() + size_t(y) * size_t(width) * 4;
            for (int x = 0; x < width; ++x) out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = in[x];
            rows.push_back(out);
        }
    } else {
        for (int y = 0; y < height; ++y) rows.push_back(picture.GetLine(y));
    }
    const std::string colour = EncodeJpeg(rows, width, 4, m_quality);
    if (colour.empty()) return true;
    std::string frame;
    PutLittle32(frame, uint32_t(colour.size()));
    frame += colour;
    if (m_alpha) {
        // Starts fully opaque (255), which pictures without a 32-bit alpha byte keep.
        std::vector<uint8_t> plane(size_t(width) * size_t(height), 255);
        if (picture.GetPixelBits() == ISurface::PIXEL_32)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    plane[size_t(y) * size_t(width) + size_t(x)] = picture.GetLine(y)[4 * x + 3];
        std::vector<const uint8_t*> alphaRows;
        for (int y = 0; y < height; ++y)
            alphaRows.push_back(plane.data() + size_t(y) * size_t(width));
        // The alpha plane is compressed as a one-component grey JPEG at the same quality.
        const std::string alpha = EncodeJpeg(alphaRows, width, 1, m_quality);
        if (alpha.empty()) return true;
        PutLittle32(frame, uint32_t(alpha.size()));
        frame += alpha;
    }
    // A frame is written only after both JPEGs succeed, so a failed encode leaves the stream
    // untouched. A stream in a bad state after the write is reported as failure.
    m_out << frame;
    ++m_frames;
    return !m_out;
}

}  // namespace vantrel
