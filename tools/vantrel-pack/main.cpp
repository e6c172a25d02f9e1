// vantrel-pack: builds ".pfs" archives from a folder, lists and extracts them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "debug/log.h"
#include "file/disk_path.h"
#include "file/pack_file.h"
#include "file/pack_writer.h"

namespace fs = std::filesystem;
using vantrel::CPackFile;
using vantrel::CPackWriter;

namespace {

// Status 1 reports a command that ran and failed; status 2 reports bad arguments and always comes
// with the usage text.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Printed to stdout for help, and to stderr after every usage error.
const char* const kUsage =
    "usage:\n"
    "  vantrel-pack create [options] FOLDER ARCHIVE\n"
    "      Packs every file under FOLDER into ARCHIVE; entry names are the paths\n"
    "      relative to FOLDER with '\\' separators.\n"
    "  vantrel-pack attach [options] EXECUTABLE FOLDER OUTPUT\n"
    "      Writes a copy of EXECUTABLE (Windows MZ or Linux ELF) to OUTPUT with an\n"
    "      archive of FOLDER appended; the engine mounts it as its root archive.\n"
    "  vantrel-pack list [-archivekey HEX40] ARCHIVE\n"
    "      Prints length, name and holding file of every entry (split parts\n"
    "      included).\n"
    "  vantrel-pack extract [-archivekey HEX40] ARCHIVE FOLDER\n"
    "      Writes every entry of ARCHIVE (split parts included) under FOLDER.\n"
    "\n"
    "options:\n"
    "  -version N        archive version 0, 1, 2 or 3 (pf0-pf3); default 2\n"
    "  -split SIZE       start a new part (ARCHIVE.000, ARCHIVE.001, ...) before a\n"
    "                    file would grow past SIZE bytes; suffixes K, M, G allowed\n"
    "  -archivekey HEX40 the 20-byte key of version 3, as 40 hexadecimal digits;\n"
    "                    default: the engine's built-in key\n"
    "  -sjisnames        store entry names in Shift_JIS (for games whose scripts\n"
    "                    are Shift_JIS); names on disk are UTF-8\n";

// The writer options go to CPackWriter for create and attach, and shiftJisNames goes to the folder
// scan. Non-option arguments are kept in the order given, and each command checks their count.
struct COptions {
    CPackWriter::COptions writer;
    bool shiftJisNames = false;
    std::vector<std::string> positional;
};

// Prints the message and then the whole usage text. It returns the usage status so that callers
// can return it directly.
int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-pack: %s\n\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// Prints only the message, for errors found after the arguments were accepted.
int failure(const std::string& message) {
    std::fprintf(stderr, "vantrel-pack: %s\n", message.c_str());
    return kExitFailure;
}

// Parses "123", "64K", "10M", "2G" (binary multiples). True on failure.
bool parseSize(const std::string& text, uint64_t& size) {
    // Empty text, text not starting with a digit, or more than 12 digits fails. The digit limit
    // keeps the value inside std::stoull's range, so it never throws here.
    if (text.empty()) return true;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 12) return true;
    uint64_t value = std::stoull(text.substr(0, digits));
    // Whatever follows the digits must be exactly K, M or G in either case, or nothing. "64K"
    // gives 64 << 10 = 65536, while "64KB" or "1.5M" fails.
    const std::string suffix = text.substr(digits);
    if (suffix == "K" || suffix == "k") {
        value <<= 10;
    } else if (suffix == "M" || suffix == "m") {
        value <<= 20;
    } else if (suffix == "G" || suffix == "g") {
        value <<= 30;
    } else if (!suffix.empty()) {
        return true;
    }
    // The size is assigned before the zero test, but zero still counts as failure, so "0" and "0K"
    // are rejected.
    size = value;
    return value == 0;
}

// Returns an error message, "" when the arguments parse.
std::string parseOptions(int argc, char** argv, const std::string& command, COptions& options) {
    // -version and -sjisnames are accepted only by create and attach, and -split only by create.
    // Any other option is reported as unknown for that command.
    const bool writes = command == "create" || command == "attach";
    // The built-in key is the default for writing; a later -archivekey replaces it.
    options.writer.key = CPackFile::archiveKey();
    // argv[1] is the command, so options and positional arguments start at index 2 and may be
    // mixed in any order.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or any word without a leading dash is positional.
        if (arg.size() < 2 || arg[0] != '-') {
            options.positional.push_back(arg);
            continue;
        }
        // Both "-name" and "--name" are accepted.
        const std::string name = arg.substr(arg[1] == '-' ? 2 : 1);
        const bool takesValue = name == "version" || name == "split" || name == "archivekey";
        // Checked before argv[++i], so a value option given last is an error instead of a read
        // past argv.
        if (takesValue && i + 1 >= argc) return "option " + arg + " needs a value";
        if (name == "archivekey") {
            CPackFile::ArchiveKey key;
            if (CPackFile::parseArchiveKey(argv[++i], key)) {
                return "-archivekey needs exactly 40 hexadecimal digits";
            }
            // Accepted by all four commands: it becomes the key CPackFile reads with (list,
            // extract) and the key the writer uses.
            CPackFile::setArchiveKey(key);
            options.writer.key = key;
        } else if (writes && name == "version") {
            const std::string value = argv[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                return "-version must be 0, 1, 2 or 3";
            }
            options.writer.version = value[0] - '0';
        } else if (command == "create" && name == "split") {
            if (parseSize(argv[++i], options.writer.splitLimit)) {
                return "-split needs a size such as 1048576, 512K, 100M or 2G";
            }
        } else if (writes && name == "sjisnames") {
            options.shiftJisNames = true;
        } else {
            return "unknown option " + arg + " for " + command;
        }
    }
    // An empty string means success; main tests it with empty().
    return {};
}

std::string mountError(const std::string& archive) {
    // A path that cannot be found on disk gets a different message from a file that exists but
    // does not mount.
    if (vantrel::findOnDisk(archive).empty()) return "cannot open " + archive;
    return archive + " is not a pf0-pf3 archive, or its index is damaged";
}

int create(const COptions& options) {
    if (options.positional.size() != 2) return usageError("create needs FOLDER and ARCHIVE");
    const std::string& folder = options.positional[0];
    const std::string& archive = options.positional[1];
    std::vector<CPackWriter::CSource> sources;
    std::string error;
    if (CPackWriter::collectFolder(folder, options.shiftJisNames, archive, sources, error)) {
        return failure(error);
    }
    CPackWriter::CResult result;
    if (CPackWriter::writeArchive(archive, sources, options.writer, result, error)) {
        return failure(error);
    }
    // Reports what writeArchive did: the stale split parts it deleted and each file it wrote.
    // Sizes are read back from disk; with the error_code overload, an unreadable size prints as
    // the largest uintmax_t.
    for (const std::string& path : result.removed) {
        std::printf("removed stale part %s\n", path.c_str());
    }
    for (const std::string& path : result.written) {
        std::error_code ec;
        std::printf("wrote %s (%ju bytes)\n", path.c_str(),
                    static_cast<uintmax_t>(fs::file_size(path, ec)));
    }
    std::printf("%zu files, version pf%d\n", sources.size(), options.writer.version);
    return 0;
}

int attach(const COptions& options) {
    if (options.positional.size() != 3) {
        return usageError("attach needs EXECUTABLE, FOLDER and OUTPUT");
    }
    const std::string& executable = options.positional[0];
    const std::string& folder = options.positional[1];
    const std::string& output = options.positional[2];
    std::vector<CPackWriter::CSource> sources;
    std::string error;
    // The || means appendToExecutable runs only if collectFolder succeeded; either call's message
    // ends up in error.
    if (CPackWriter::collectFolder(folder, options.shiftJisNames, output, sources, error) ||
        CPackWriter::appendToExecutable(executable, output, sources, options.writer, error)) {
        return failure(error);
    }
    std::printf("wrote %s with %zu files appended (version pf%d)\n", output.c_str(), sources.size(),
                options.writer.version);
    return 0;
}

int list(const COptions& options) {
    if (options.positional.size() != 1) return usageError("list needs ARCHIVE");
    const std::string& archive = options.positional[0];
    CPackFile file;
    std::vector<std::string> names;
    if (file.listArchive(archive, names)) return failure(mountError(archive));
    for (const std::string& name : names) {
        // An entry that fails to open is left out silently. The size and physical path are those
        // of the entry just opened, so the path shows which split part holds it.
        if (file.openArchiveEntry(archive, name)) continue;
        std::printf("%10ld  %s  (%s)\n", file.size(), vantrel::displayName(name).c_str(),
                    vantrel::displayName(file.physicalPath()).c_str());
    }
    return 0;
}

// The disk path of an entry under `folder`, or "" when the name would leave
// the folder (absolute, "..", empty parts).
fs::path extractPath(const fs::path& folder, const std::string& name) {
    // Backslashes become '/' so a stored name is split the same way whichever separator it uses.
    std::string relative = vantrel::displayName(name);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    // Empty or rooted names are rejected before any part is appended to folder.
    if (relative.empty() || relative.front() == '/') return {};
    fs::path result = folder;
    size_t start = 0;
    // The <= lets the last part be read, and a name ending in a separator yields an empty last
    // part. Under "out", "bg\a.png" gives out/bg/a.png, while "bg\" and "bg\..\x" both give an
    // empty path.
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        result /= part;
        start = end + 1;
    }
    return result;
}

int extract(const COptions& options) {
    if (options.positional.size() != 2) return usageError("extract needs ARCHIVE and FOLDER");
    const std::string& archive = options.positional[0];
    const fs::path folder = options.positional[1];
    CPackFile file;
    std::vector<std::string> names;
    if (file.listArchive(archive, names)) return failure(mountError(archive));
    int failures = 0;
    // One 64 KiB buffer is reused for every entry.
    std::vector<char> buffer(1 << 16);
    for (const std::string& name : names) {
        const std::string shown = vantrel::displayName(name);
        const fs::path target = extractPath(folder, name);
        // Each failed entry is counted once and the loop goes on, so one bad entry does not stop
        // the rest.
        if (target.empty()) {
            std::fprintf(stderr, "vantrel-pack: skipped %s: the name leaves the folder\n",
                         shown.c_str());
            ++failures;
            continue;
        }
        if (file.openArchiveEntry(archive, name)) {
            std::fprintf(stderr, "vantrel-pack: cannot read %s\n", shown.c_str());
            ++failures;
            continue;
        }
        std::error_code ec;
        // The error is ignored here; if the folders cannot be made, the fopen below fails and
        // reports it.
        fs::create_directories(target.parent_path(), ec);
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "vantrel-pack: cannot create %s\n", target.c_str());
            ++failures;
            continue;
        }
        const long size = file.size();
        long copied = 0;
        size_t n;
        // read returns 0 at the end of the entry; a short fwrite ends the copy early.
        while ((n = file.read(buffer.data(), buffer.size())) > 0) {
            if (std::fwrite(buffer.data(), 1, n, out) != n) break;
            copied += static_cast<long>(n);
        }
        // Comparing with the entry's size catches both a short write and a read that ended early.
        // fclose is checked because buffered data may fail to flush.
        if (std::fclose(out) != 0 || copied != size) {
            std::fprintf(stderr, "vantrel-pack: %s: wrote %ld of %ld bytes\n", shown.c_str(),
                         copied, size);
            ++failures;
        }
    }
    // Each entry adds at most one failure, so the subtraction cannot wrap.
    std::printf("extracted %zu of %zu entries to %s\n", names.size() - failures, names.size(),
                folder.c_str());
    // Any failed entry makes the status 1, though the other entries are still written.
    return failures == 0 ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // Archive damage is reported through the engine's log: show it on stderr.
    vantrel::CLogSink::instance().setDebugMode(1);
    vantrel::CLogSink::instance().setDebugLevel(1);

    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    // Help goes to stdout with status 0, unlike usage errors.
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The command is checked before the options, so parseOptions only ever sees one of these four.
    if (command != "create" && command != "attach" && command != "list" && command != "extract") {
        return usageError("unknown command " + command);
    }
    COptions options;
    const std::string error = parseOptions(argc, argv, command, options);
    if (!error.empty()) return usageError(error);
    if (command == "create") return create(options);
    if (command == "attach") return attach(options);
    if (command == "list") return list(options);
    return extract(options);
}
