#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/pack_index.h"

namespace vantrel {

// Builds ".pfs" archives of the versions 0 to 3: stand-alone, split into parts
// at a size limit (root.pfs, root.pfs.000, root.pfs.001, ...), or appended to
// an executable. What it writes is what CPackFile mounts.
class CPackWriter {
  public:
    // One file to store: its entry name (`\` separators) and its data, read
    // from `diskPath` when that is set, else taken from `data`.
    struct CSource {
        std::string name;
        std::string diskPath;
        std::string data;
    };

    struct COptions {
        int version = 2;
        // Largest size of one archive file; 0 writes a single file. An entry
        // larger than the limit gets a part of its own.
        uint64_t splitLimit = 0;
        // Scrambles the index of version 3.
        ArchiveKey key{};
    };

    struct CResult {
        std::vector<std::string> written;  // archive files written, in order
        std::vector<std::string> removed;  // stale parts of an earlier build
    };

    // Every regular file under `folder`, named relative to it with `\`
    // separators and sorted by name. With `shiftJisNames` the names (UTF-8 on
    // disk) are stored in Shift_JIS, as Windows games name their files. Files
    // whose path equals `exclude` or `exclude` + ".NNN" (the archive being
    // written) are skipped. Returns true on failure with a message in `error`.
    static bool collectFolder(const std::string& folder, bool shiftJisNames,
                              const std::string& exclude, std::vector<CSource>& sources,
                              std::string& error);

    // Writes the archive `archivePath` (and its parts when split) and removes
    // parts of the same name left from an earlier build. Returns true on
    // failure with a message in `error`.
    static bool writeArchive(const std::string& archivePath, const std::vector<CSource>& sources,
                             const COptions& options, CResult& result, std::string& error);

    // Copies `executable` to `output` and appends an archive of `sources`. A
    // Windows executable ("MZ") gets the archive offset at byte 28 of its
    // header; a Linux executable (ELF) gets it as 4 bytes at the end of the
    // file. Returns true on failure with a message in `error`.
    static bool appendToExecutable(const std::string& executable, const std::string& output,
                                   const std::vector<CSource>& sources, const COptions& options,
                                   std::string& error);
};

}  // namespace vantrel
