#pragma once

// One sound loader fed a file of the fuzzer's bytes: loaded, read to its end,
// rewound and read again.
#include <cstdint>
#include <memory>
#include <string>

#include "file/file.h"
#include "file/file_factory.h"
#include "sound/sound.h"
#include "support/fuzz_support.h"

namespace vantrel::fuzz {

template <class Loader>
int fuzzSoundLoader(const char* fileName, const uint8_t* data, size_t size) {
    enableLog();
    const std::string path = writeFile(fileName, asText(data, size));
    auto files = std::make_shared<CFileFactory>();
    std::shared_ptr<CFile> file = files->create();
    if (!file->open(path)) {
        Loader loader(files);
        std::unique_ptr<ISound> sound;
        if (!loader.load(sound, file) && sound) {
            uint8_t buffer[8192];
            while (sound->read(buffer, sizeof buffer) > 0) {
            }
            sound->rewind();
            sound->read(buffer, sizeof buffer);
        }
    }
    dropLog();
    return 0;
}

}  // namespace vantrel::fuzz
