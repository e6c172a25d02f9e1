// Pre-rendered ".rft" fonts: the index, the information entry and glyph
// images decoded by the image loaders. Input: the font file.
#include <cstdint>
#include <memory>

#include "file/file_factory.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "support/fuzz_support.h"
#include "text/glyph_bitmap.h"
#include "text/rendered_font.h"
#include "text/rendered_font_file.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    // The path goes unused because the font is found by folder and size: create below gets
    // tempFolder() plus "/font" and 16, matching the name font_16.rft.
    const std::string path = fuzz::writeFile("font_16.rft", fuzz::asText(data, size));
    (void)path;
    CRenderedFontFile::forgetCharsets();
    auto files = std::make_shared<CFileFactory>();
    auto loaders = std::make_shared<CGraphicLoaders>(files);
    loaders->AddLoader(std::make_shared<CPng>());
    loaders->AddLoader(std::make_shared<CJpg>());
    loaders->AddLoader(std::make_shared<CPsdLoader>());
    CRenderedFont font(loaders, files);
    // Glyphs are requested only when create returns zero, each into a fresh CGlyphBitmap, and
    // every result is ignored.
    if (!font.create(fuzz::tempFolder() + "/font", 128, 16, false, false)) {
        // Codes run from single-byte values up to 0xffff, the largest value a uint16_t holds.
        static const uint16_t kCodes[] = {0x20, 0x41, 0x7e, 0x8140, 0x82a0, 0x3000, 0x3042, 0xffff};
        for (uint16_t code : kCodes) {
            CGlyphBitmap glyph;
            font.getGlyph(code, glyph);
        }
    }
    fuzz::dropLog();
    return 0;
}
