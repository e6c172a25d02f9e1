// The JPEG loader, and the decoder with a separate alpha picture. Input: a
// JPEG file; when it holds the separator "ALPHA:", the part after it is
// decoded as the alpha picture of the part before.
#include <cstdint>

#include "file/file.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/memory_surface.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    const auto parts = fuzz::split(fuzz::asText(data, size), "ALPHA:", 2);
    CJpg jpg;
    CSurface surface;
    if (parts.size() == 2) {
        jpg.Decode(&surface, reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size(),
                   reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
    } else {
        const std::string path = fuzz::writeFile("image.jpg", parts[0]);
        CFile file;
        if (!file.open(path)) jpg.Load(&surface, file);
    }
    fuzz::dropLog();
    return 0;
}
