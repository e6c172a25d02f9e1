#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// Builds a pre-rendered font file (".rft") from a font file at one pixel
// size: every code of the version's range table that the font has becomes a
// PNG image of its whole cell (advance x cell height), 8-bit grey coverage or
// 32-bit colour with the coverage as alpha; codes the font lacks get empty
// entries.
struct CRftOptions {
    std::string fontFile;
    int size = 0;             // cell height in pixels, 1-255
    int version = 3;          // 0 ("rft0"), 1 ("rft1"), 2 ("rft2", colour) or 3 ("rft3")
    bool utf8 = false;        // version 3: UTF-16 code table and CHARSET=UTF-8
    bool color = false;       // version 3: colour glyphs (COLOR_32=1); version 2 always
    uint32_t rgb = 0xFFFFFF;  // colour of colour glyphs, 0xRRGGBB
    // Codes to store (inclusive ranges in the table's code space); empty
    // means every code.
    std::vector<std::pair<uint16_t, uint16_t>> ranges;
};

struct CRftResult {
    size_t glyphs = 0;  // entries with an image
    size_t bytes = 0;   // file size
};

// Writes the file `output`. True on failure, with `error` saying why.
bool buildRenderedFont(const CRftOptions& options, const std::string& output, CRftResult& result,
                       std::string& error);

}  // namespace vantrel
