// The PSD loader: header, skipped sections, raw and PackBits planes.
#include <cstdint>

#include "file/file.h"
#include "graphics/image/psd_loader.h"
#include "graphics/memory_surface.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    const std::string path = fuzz::writeFile("image.psd", fuzz::asText(data, size));
    CFile file;
    // The loader runs only when open returns zero; Load fills a default-constructed surface and
    // its result is ignored, since only crashes and sanitizer reports count.
    if (!file.open(path)) {
        CPsdLoader psd;
        CSurface surface;
        psd.Load(&surface, file);
    }
    fuzz::dropLog();
    return 0;
}
