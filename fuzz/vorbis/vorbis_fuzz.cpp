// The Ogg Vorbis loader: the stream decoded read to its end.
#include <cstdint>
#include <memory>

#include "file/file.h"
#include "file/file_factory.h"
#include "sound/vorbis.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    const std::string path = fuzz::writeFile("sound.ogg", fuzz::asText(data, size));
    auto files = std::make_shared<CFileFactory>();
    std::shared_ptr<CFile> file = files->create();
    if (!file->open(path)) {
        CVorbisLoader loader(files);
        std::unique_ptr<ISound> sound;
        if (!loader.load(sound, file) && sound) {
            uint8_t buffer[8192];
            while (sound->read(buffer, sizeof buffer) > 0) {
            }
            sound->rewind();
            sound->read(buffer, sizeof buffer);
        }
    }
    fuzz::dropLog();
    return 0;
}
