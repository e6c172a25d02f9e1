// Pack archives: every version, archives appended to executables, split
// parts, and every entry opened and read. Input: the archive; each "PART:"
// starts the next split part (.000, .001, ...).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "file/pack_file.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enableLog();
    fuzz::clearFolder();
    const auto parts = fuzz::split(fuzz::asText(data, size), "PART:", 4);
    const std::string archive = fuzz::writeFile("game.pfs", parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%03zu", i - 1);
        fuzz::writeFile(std::string("game.pfs") + suffix, parts[i]);
    }
    CPackFile::clearCache();
    CPackFile pack;
    std::vector<std::string> names;
    if (!pack.listArchive(archive, names)) {
        uint8_t buffer[4096];
        for (const std::string& name : names) {
            CPackFile entry;
            if (entry.openArchiveEntry(archive, name)) continue;
            entry.size();
            while (entry.read(buffer, sizeof buffer) == sizeof buffer) {
            }
            entry.seek(-1, SEEK_END);
            entry.tell();
        }
    }
    CPackFile::clearCache();
    fuzz::dropLog();
    return 0;
}
