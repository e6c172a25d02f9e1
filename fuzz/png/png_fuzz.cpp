// The PNG loader: header and text chunks, then the pixels into a surface.
#include <cstdint>

#include "file/file.h"
#include "graphics/image/png_codec.h"
#include "graphics/memory_surface.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    const std::string path = fuzz::writeFile("image.png", fuzz::asText(data, size));
    CFile file;
    if (!file.open(path)) {
        CPng png;
        CSurface surface;
        png.Load(&surface, file);
        file.seek(0, SEEK_SET);
        png.Load(nullptr, file);
    }
    fuzz::dropLog();
    return 0;
}
