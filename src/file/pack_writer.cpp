/*
 * Builds ".pfs" archives from sources that are either in-memory bytes or files on disk, and can
 * attach one archive to an executable. Each write first measures every source with measure().
 * writeOneArchive() then builds the index with final offsets before writing any data, because the
 * index comes before the data and the reader finds entries by those offsets. writeArchive() groups
 * items into the root file and split parts .000-.999 under a size limit, then removes leftover
 * parts. Every bool result is true on failure, with a message in `error`, and the file being
 * written when a failure occurs is removed.
 */
#include "file/pack_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "file/disk_path.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

using CSource = CPackWriter::CSource;

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, CFileCloser>;

// Points into the caller's sources vector, which must outlive the items. The size is measured once
// and used both for the offsets and for the copy.
struct CItem {
    const CSource* source;
    uint64_t size;
};

// Offsets and lengths are stored as 32-bit values, so no entry end may go past this value.
constexpr uint64_t kMaxOffset = std::numeric_limits<uint32_t>::max();

std::string partPath(const std::string& archivePath, size_t number) {
    char suffix[16];
    // Part numbers 0-999 give .000-.999.
    std::snprintf(suffix, sizeof suffix, ".%03zu", number);
    return archivePath + suffix;
}

// Only the file name goes into pf2/pf3 entries as the physical path.
std::string fileNameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

bool measure(const std::vector<CSource>& sources, int version, std::vector<CItem>& items,
             std::string& error) {
    items.clear();
    for (const CSource& source : sources) {
        if (source.name.empty()) {
            error = "an entry has an empty name";
            return true;
        }
        // pf0 stores names in 260 NUL-padded bytes, so 259 bytes is the longest name allowed.
        if (version == 0 && source.name.size() >= kPf0NameBytes) {
            error = "entry name longer than 259 bytes (pf0 limit): " + displayName(source.name);
            return true;
        }
        uint64_t size = source.data.size();
        if (!source.diskPath.empty()) {
            std::error_code ec;
            // Disk sources are measured now; copyData() later copies exactly this many bytes.
            size = fs::file_size(source.diskPath, ec);
            if (ec) {
                error = "cannot read " + source.diskPath + ": " + ec.message();
                return true;
            }
        }
        if (size > kMaxOffset) {
            error = "file larger than 4 GiB: " + displayName(source.name);
            return true;
        }
        items.push_back({&source, size});
    }
    return false;
}

// Bytes an entry adds to the index.
uint64_t indexCost(int version, const std::string& name, const std::string& physicalName) {
    // Example for pf2/pf3 with name a.png and physical name root.pfs: name length and bytes 4 + 5,
    // nested length 4, field table 4, path length and bytes 4 + 8, start and length 8, for a total
    // of 37.
    if (version == 0) return kPf0EntryBytes;
    if (version == 1) return 4 + name.size() + 8;
    return 4 + name.size() + 4 + 4 + 4 + physicalName.size() + 8;
}

// Signature, index length (or entry count) and, for pf1-pf3, the empty field
// table and the entry count.
uint64_t fixedCost(int version) {
    // pf0: 3 + 4 = 7 bytes; pf1-pf3: 3 + 4 + 8 = 15 bytes.
    return kSignatureBytes + 4 + (version == 0 ? 0 : 8);
}

bool copyData(std::FILE* out, const CItem& item, std::string& error) {
    const CSource& source = *item.source;
    if (source.diskPath.empty()) {
        if (!source.data.empty() &&
            std::fwrite(source.data.data(), 1, source.data.size(), out) != source.data.size()) {
            error = "write failed";
            return true;
        }
        return false;
    }
    FilePtr in(std::fopen(source.diskPath.c_str(), "rb"));
    if (!in) {
        error = "cannot open " + source.diskPath;
        return true;
    }
    // Copied in 64 KiB chunks, and only item.size bytes in all. A file that shrank since measuring
    // fails, and bytes added after measuring are not copied.
    std::vector<char> buffer(1 << 16);
    uint64_t left = item.size;
    while (left > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        if (std::fread(buffer.data(), 1, chunk, in.get()) != chunk) {
            error = source.diskPath + " changed while it was being read";
            return true;
        }
        if (std::fwrite(buffer.data(), 1, chunk, out) != chunk) {
            error = "write failed";
            return true;
        }
        left -= chunk;
    }
    return false;
}

// Writes one archive (signature, index, data) at the current end of `out`,
// which is at file offset `base`. pf0 offsets are relative to the archive
// start, pf1-pf3 offsets to the start of the file.
bool writeOneArchive(std::FILE* out, uint64_t base, const std::vector<CItem>& items,
                     const CPackWriter::COptions& options, const std::string& physicalName,
                     std::string& error) {
    const int version = options.version;
    std::vector<CPackIndexEntry> entries(items.size());
    // Starts at 4 for the word holding the index length or the entry count.
    uint64_t indexBytes = 4;
    for (size_t i = 0; i < items.size(); ++i) {
        entries[i].name = items[i].source->name;
        entries[i].physicalPath = physicalName;
        entries[i].length = static_cast<uint32_t>(items[i].size);
    }
    // The block is built once with zero starts only to get its size. Starts are fixed 4-byte
    // fields, so filling them in later does not change the length.
    indexBytes +=
        version == 0 ? kPf0EntryBytes * entries.size() : writeIndexBlock(version, entries).size();

    // Example, pf1 with one 10-byte entry a.png at base 0: the block is 4 + 4 + 4 + 5 + 8 = 25,
    // indexBytes is 29, and cursor is 3 + 29 = 32, so the data starts at 32.
    uint64_t cursor = kSignatureBytes + indexBytes;
    for (size_t i = 0; i < items.size(); ++i) {
        // pf0 starts are relative to the archive, because the reader adds its base; pf1-pf3 starts
        // are absolute offsets in the file.
        const uint64_t start = version == 0 ? cursor : base + cursor;
        if (start + items[i].size > kMaxOffset) {
            error = "archive larger than 4 GiB; split it into parts";
            return true;
        }
        entries[i].start = static_cast<uint32_t>(start);
        cursor += items[i].size;
    }

    std::string head = "pf";
    head += static_cast<char>('0' + version);
    if (version == 0) {
        appendU32(head, static_cast<uint32_t>(entries.size()));
        // The result is ignored because measure() already rejected names that do not fit.
        for (const CPackIndexEntry& entry : entries) writePf0Entry(entry, head);
    } else {
        std::string block = writeIndexBlock(version, entries);
        if (version == 3) {
            // Must match the key the reader is set to, since it unscrambles with its process-wide
            // key.
            scrambleIndexBlock(reinterpret_cast<uint8_t*>(block.data()), block.size(), options.key);
        }
        appendU32(head, static_cast<uint32_t>(block.size()));
        head += block;
    }
    if (std::fwrite(head.data(), 1, head.size(), out) != head.size()) {
        error = "write failed";
        return true;
    }
    // Written in the same order the starts were assigned above, so each entry's data lands at its
    // offset.
    for (const CItem& item : items) {
        if (copyData(out, item, error)) return true;
    }
    return false;
}

bool writeFile(const std::string& path, const std::vector<CItem>& items,
               const CPackWriter::COptions& options, std::string& error) {
    FilePtr out(std::fopen(path.c_str(), "wb"));
    if (!out) {
        error = "cannot create " + path;
        return true;
    }
    // fileNameOf(path) makes each part, for example root.pfs.002, name itself in its pf2/pf3
    // entries.
    bool failed = writeOneArchive(out.get(), 0, items, options, fileNameOf(path), error);
    // release() hands the handle to fclose so the closer does not close it a second time, and a
    // failed flush on close counts as a write error.
    if (std::fclose(out.release()) != 0 && !failed) {
        error = "write failed: " + path;
        failed = true;
    }
    // The partial file is removed so it cannot be mounted later.
    if (failed) std::remove(path.c_str());
    return failed;
}

}  // namespace

bool CPackWriter::collectFolder(const std::string& folder, bool shiftJisNames,
                                const std::string& exclude, std::vector<CSource>& sources,
                                std::string& error) {
    sources.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "not a folder: " + folder;
        return true;
    }
    // Canonical forms let relative and absolute spellings of the excluded archive compare equal.
    const fs::path excluded = exclude.empty() ? fs::path() : fs::weakly_canonical(exclude, ec);
    const std::string excludedText = excluded.string();
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path full = it->path();
        if (!exclude.empty()) {
            const std::string canonical = fs::weakly_canonical(full, ec).string();
            // Skips the excluded archive and any path made of it plus a dot and three characters,
            // such as its parts .000-.999, so an archive written into the folder is not packed
            // into itself.
            if (canonical == excludedText ||
                (canonical.size() == excludedText.size() + 4 &&
                 canonical.compare(0, excludedText.size() + 1, excludedText + ".") == 0)) {
                continue;
            }
        }
        // Entry names are relative to the folder and use backslashes, the form the reader's
        // indexes use.
        std::string name = full.lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        if (shiftJisNames) {
            std::string converted;
            if (utf8ToShiftJis(name, converted)) {
                error = "name has no Shift_JIS form: " + name;
                return true;
            }
            name = converted;
        }
        sources.push_back({name, full.string(), {}});
    }
    if (ec) {
        error = "cannot read folder " + folder + ": " + ec.message();
        return true;
    }
    // Sorted byte-wise by name, so the archive layout does not depend on the order of directory
    // iteration.
    std::sort(sources.begin(), sources.end(),
              [](const CSource& a, const CSource& b) { return a.name < b.name; });
    return false;
}

bool CPackWriter::writeArchive(const std::string& archivePath, const std::vector<CSource>& sources,
                               const COptions& options, CResult& result, std::string& error) {
    result = CResult();
    if (options.version < 0 || options.version > 3) {
        error = "archive version must be 0, 1, 2 or 3";
        return true;
    }
    std::vector<CItem> items;
    if (measure(sources, options.version, items, error)) return true;

    // Fill each file up to the limit before starting the next part.
    std::vector<std::vector<CItem>> groups(1);
    const std::string baseName = fileNameOf(archivePath);
    // Running size of the current group, starting from its fixed header cost.
    uint64_t groupBytes = fixedCost(options.version);
    for (const CItem& item : items) {
        const std::string physical =
            groups.size() == 1 ? baseName : partPath(baseName, groups.size() - 2);
        const uint64_t cost = indexCost(options.version, item.source->name, physical) + item.size;
        // A group is never left empty: an item larger than the limit still goes into the current
        // group when that group is empty. Example: limit 100, pf1 fixed cost 15, two items costing
        // 50 each: 15 + 50 = 65, then 65 + 50 = 115 > 100, which opens a new group at 65.
        if (options.splitLimit > 0 && !groups.back().empty() &&
            groupBytes + cost > options.splitLimit) {
            groups.emplace_back();
            // Recomputed with the new part's own name, since that name changes the pf2/pf3 index
            // cost.
            groupBytes = fixedCost(options.version) +
                         indexCost(options.version, item.source->name,
                                   partPath(baseName, groups.size() - 2)) +
                         item.size;
        } else {
            groupBytes += cost;
        }
        groups.back().push_back(item);
    }
    // The root file plus parts .000-.999 make 1001 files.
    if (groups.size() > 1001) {
        error = "more than 1000 parts needed; raise the split size";
        return true;
    }

    for (size_t g = 0; g < groups.size(); ++g) {
        // Group 0 is the root file; group g is part g - 1.
        const std::string path = g == 0 ? archivePath : partPath(archivePath, g - 1);
        if (writeFile(path, groups[g], options, error)) return true;
        result.written.push_back(path);
    }
    // Parts left from an earlier, larger build would still be merged when the
    // archive is mounted and replace entries: remove them.
    for (size_t n = groups.size() - 1; n <= 999; ++n) {
        const std::string stale = partPath(archivePath, n);
        std::error_code ec;
        if (fs::is_regular_file(stale, ec) && fs::remove(stale, ec))
            result.removed.push_back(stale);
    }
    return false;
}

bool CPackWriter::appendToExecutable(const std::string& executable, const std::string& output,
                                     const std::vector<CSource>& sources, const COptions& options,
                                     std::string& error) {
    if (options.version < 0 || options.version > 3) {
        error = "archive version must be 0, 1, 2 or 3";
        return true;
    }
    std::vector<CItem> items;
    if (measure(sources, options.version, items, error)) return true;

    // The whole executable is read into memory so its header can be patched before the copy is
    // written.
    FilePtr in(std::fopen(executable.c_str(), "rb"));
    if (!in) {
        error = "cannot open " + executable;
        return true;
    }
    std::string program;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) program.append(buffer, n);
    in.reset();

    const bool windowsExe = program.size() >= 2 && program.compare(0, 2, "MZ") == 0;
    // The literal is split because \x takes in every following hex digit, and E and F are hex
    // digits.
    const bool linuxExe = program.size() >= 4 && program.compare(0, 4,
                                                                 "\x7F"
                                                                 "ELF") == 0;
    if (!windowsExe && !linuxExe) {
        error = executable + " is not a Windows (MZ) or Linux (ELF) executable";
        return true;
    }
    // The archive begins right after the executable, and this is the offset the reader looks up.
    const uint64_t base = program.size();
    if (base > kMaxOffset) {
        error = "executable larger than 4 GiB";
        return true;
    }
    if (windowsExe) {
        // Bytes 28-31 must exist to hold the offset.
        if (program.size() < 32) {
            error = executable + " is too short for an MZ header";
            return true;
        }
        // Nonzero bytes there would already point the reader elsewhere and would be overwritten,
        // so the executable is refused.
        if (loadU32(reinterpret_cast<const uint8_t*>(program.data()) + 28) != 0) {
            error = executable + " already uses header bytes 28-31 (an archive attached before?)";
            return true;
        }
        std::string offset;
        appendU32(offset, static_cast<uint32_t>(base));
        // Windows: the offset goes into header bytes 28-31, the first place the reader looks.
        program.replace(28, 4, offset);
    }

    FilePtr out(std::fopen(output.c_str(), "wb"));
    if (!out) {
        error = "cannot create " + output;
        return true;
    }
    bool failed = std::fwrite(program.data(), 1, program.size(), out.get()) != program.size();
    if (failed) error = "write failed";
    if (!failed) {
        failed = writeOneArchive(out.get(), base, items, options, fileNameOf(output), error);
    }
    // Linux: the offset is appended as the file's last 4 bytes, after the archive.
    if (!failed && linuxExe) {
        std::string offset;
        appendU32(offset, static_cast<uint32_t>(base));
        failed = std::fwrite(offset.data(), 1, 4, out.get()) != 4;
        if (failed) error = "write failed";
    }
    if (std::fclose(out.release()) != 0 && !failed) {
        error = "write failed: " + output;
        failed = true;
    }
    if (failed) {
        std::remove(output.c_str());
        return true;
    }
    std::error_code ec;
    // Copies the executable's permissions, such as its execute bits, to the output; errors are
    // dropped through ec.
    fs::permissions(output, fs::status(executable, ec).permissions(), ec);
    return false;
}

}  // namespace vantrel
