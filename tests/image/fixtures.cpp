/*
 * Builds image files in memory for the tests. PNGs go through libpng with a write callback that
 * appends to a string. JPEGs go through libjpeg's memory destination. Photoshop files are
 * assembled by hand as big-endian fields, with the composite stored either raw or as PackBits rows
 * from PackBits. PixelAt, PutBig16 and PutBig32 then read decoded pixels or patch fields of a
 * built file in place.
 */
#include "fixtures.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vantrel::test {

namespace {
// libpng write callback. The io pointer is the std::string that MakePng passed to
// png_set_write_fn, so each block of encoded bytes is appended to it.
void AppendPng(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
// Appends the low `bytes` bytes of value, most significant first; e.g. value 0x00010203 with bytes
// 2 appends 02 03.
void PutBig(std::string& s, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(char((value >> (8 * i)) & 0xFF));
}
}  // namespace

std::string MakePng(const PngFixture& fixture) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any error during writing; the structures are freed first, then the
    // failure is turned into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("fixture PNG could not be written");
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.depth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    std::vector<png_color> palette;
    // Palette bytes are taken as r, g, b triples and trailing leftovers are ignored; e.g. 7 bytes
    // give 2 entries.
    for (size_t i = 0; i + 2 < fixture.palette.size(); i += 3)
        palette.push_back({fixture.palette[i], fixture.palette[i + 1], fixture.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!fixture.paletteAlpha.empty())
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), int(fixture.paletteAlpha.size()),
                     nullptr);
    // A grey tRNS key is written only when greyKey is not negative, so the default of -1 writes
    // none.
    if (fixture.greyKey >= 0) {
        png_color_16 key{};
        key.gray = png_uint_16(fixture.greyKey);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    std::vector<png_text> texts;
    for (const auto& [k, v] : fixture.texts) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        // The key and text pointers point into fixture.texts, which stays alive through
        // png_write_info.
        t.key = const_cast<char*>(k.c_str());
        t.text = const_cast<char*>(v.c_str());
        texts.push_back(t);
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
    // With -1 the filter setting is left to libpng's own choice.
    if (fixture.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, fixture.filters);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // Each row must already match the width, bit depth and colour type set in the IHDR; libpng
    // only needs the pointers as non-const.
    for (const auto& r : fixture.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string MakeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                     int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets buffer and size when compression finishes; the
    // bytes are copied out and the buffer is released with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    // in_color_space must be set before jpeg_set_defaults, which reads it.
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row y starts at y * width * components, so pixels must hold height full rows.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) +
                       size_t(cinfo.next_scanline) * size_t(width) * size_t(components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> PackBits(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < row.size()) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            // The header 257 - run is 1 - run read as a signed byte; e.g. run 2 gives 255 and run
            // 128 gives 129.
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t literal = 1;
        // A literal stops before two equal bytes that could start a run, at 128 bytes, or at the
        // end of the row; its header is literal - 1. Example: {5,5,5,1,2} packs to FE 05 01 01 02.
        while (i + literal < row.size() && literal < 128 &&
               !(i + literal + 1 < row.size() && row[i + literal] == row[i + literal + 1]))
            ++literal;
        out.push_back(uint8_t(literal - 1));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + literal));
        i += literal;
    }
    return out;
}

std::string MakePsd(int width, int height, const std::vector<std::vector<uint8_t>>& planes,
                    int compression) {
    // Header offsets: channel count at 12, height at 14, width at 18, depth at 22, mode at 24.
    // Then come the section lengths at 26, 30 and 38, the compression field at 42 and the image
    // data at 44.
    std::string s = "8BPS";
    PutBig(s, 1, 2);  // version
    s.append(6, '\0');
    PutBig(s, uint32_t(planes.size()), 2);
    PutBig(s, uint32_t(height), 4);
    PutBig(s, uint32_t(width), 4);
    PutBig(s, 8, 2);
    // Mode 3 is RGB.
    PutBig(s, 3, 2);
    PutBig(s, 0, 4);  // colour-mode data
    PutBig(s, 4, 4);  // image resources (4 bytes of filler to skip)
    s += "abcd";
    PutBig(s, 0, 4);  // layer and mask information
    PutBig(s, uint32_t(compression), 2);
    if (compression == 0) {
        for (const auto& p : planes) s.append(p.begin(), p.end());
        return s;
    }
    std::vector<std::vector<uint8_t>> packed;
    for (const auto& p : planes)
        for (int y = 0; y < height; ++y)
            packed.push_back(PackBits(std::vector<uint8_t>(p.begin() + long(y) * width,
                                                           p.begin() + long(y + 1) * width)));
    // The table holds one 2-byte length per row, plane after plane, and the packed rows follow in
    // the same order; 4 planes of 16 rows give 64 entries, 128 bytes.
    for (const auto& row : packed) PutBig(s, uint32_t(row.size()), 2);
    for (const auto& row : packed) s.append(row.begin(), row.end());
    return s;
}

Bgra PixelAt(const CSurface& surface, int x, int y) {
    // Assumes 4 bytes per pixel, with x and y inside the surface.
    const uint8_t* p = surface.GetLine(y) + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void PutBig16(std::string& s, size_t at, uint32_t value) {
    // Overwrites in place and never grows s, so at + 1 must already lie inside it.
    s[at] = char((value >> 8) & 0xFF);
    s[at + 1] = char(value & 0xFF);
}

void PutBig32(std::string& s, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((value >> (24 - 8 * i)) & 0xFF);
}

}  // namespace vantrel::test
