// Font files through FreeType: the face opened from the game's files and a
// few glyphs rendered. Input: the font file.
#include <cstdint>
#include <memory>

#include "file/file_factory.h"
#include "support/fuzz_support.h"
#include "text/freetype_font.h"
#include "text/glyph_bitmap.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    const std::string path = fuzz::writeFile("face.ttf", fuzz::asText(data, size));
    CFreeTypeFont::forgetFiles();
    CFreeTypeFont font(std::make_shared<CFileFactory>());
    if (!font.create(path, 128, 24, false, false)) {
        static const uint16_t kCodes[] = {0x20, 0x41, 0x67, 0x3042, 0x4e00};
        for (uint16_t code : kCodes) {
            CGlyphBitmap glyph;
            font.getGlyph(code, glyph);
        }
    }
    CFreeTypeFont::forgetFiles();
    fuzz::dropLog();
    return 0;
}
