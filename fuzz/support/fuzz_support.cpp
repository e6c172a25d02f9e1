/*
 * Implements the shared fuzz helpers: a per-process temporary folder made on first use and removed
 * at exit, files written into it from the input, log setup and discard, and splitting of input on
 * a separator. writeFile and clearFolder reach the folder through tempFolder, so any of them may
 * be called first.
 */
#include "support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "debug/log.h"

namespace vantrel::fuzz {

namespace {

struct Folder {
    std::string path;
    Folder() {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vantrel-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX of pattern in place, so path is copied only after it
        // succeeds; a failure aborts the process.
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }
    ~Folder() {
        std::error_code error;
        // The error_code overload keeps a failed removal at exit from throwing.
        std::filesystem::remove_all(path, error);
    }
};

}  // namespace

const std::string& tempFolder() {
    static Folder folder;
    return folder.path;
}

std::string writeFile(const std::string& name, std::string_view bytes) {
    const std::string path = tempFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void clearFolder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tempFolder(), error))
        std::filesystem::remove_all(entry.path(), error);
}

void enableLog() {
    // VANTREL_FUZZ_LOG=1 writes the log to standard error, to see what an input does.
    static const bool toStandardError = std::getenv("VANTREL_FUZZ_LOG") != nullptr;
    CLogSink::instance().setDebugMode(toStandardError ? 1 : 2);
    CLogSink::instance().setDebugLevel(3);
}

void dropLog() {
    CLogSink::instance().takePending();
}

std::vector<std::string_view> split(std::string_view input, std::string_view separator,
                                    size_t maxParts) {
    std::vector<std::string_view> parts;
    // With maxParts 2, "a,b,c" split at "," gives "a" and "b,c"; a maxParts of 0 or 1 returns the
    // whole input as one part.
    while (parts.size() + 1 < maxParts) {
        const size_t at = input.find(separator);
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    parts.push_back(input);
    return parts;
}

}  // namespace vantrel::fuzz
