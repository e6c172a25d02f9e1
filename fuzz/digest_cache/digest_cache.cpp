// Fuzz target for the reader of the save container, through the updater's
// digest cache and through a general object with numbered fields. A cache that
// reads must write back to the same entries.
#include "updater/digest_cache.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "file/serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    vantrel::CDigestCache cache;
    if (cache.decode(bytes)) {
        vantrel::CDigestCache again;
        if (!again.decode(cache.encode()) || again.entries() != cache.entries()) std::abort();
    }

    vantrel::CSerializer object;
    if (object.load(bytes)) {
        int32_t number = 0;
        uint8_t byte = 0;
        std::string text;
        std::map<std::string, std::string> map;
        for (uint32_t field = 0; field < 4; ++field) {
            object.readInt(field, number);
            object.readByte(field, byte);
            object.readString(field, text);
            object.readStringMap(field, map);
        }
    }
    return 0;
}
