#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vantrel {

// Where the lists and files are fetched from: `host` as given on the command
// line, "example.com" (port 80), "example.com:8080", "https://example.com"
// (port 443, certificate verified) or "[::1]:8080".
struct CServerAddress {
    std::string host;
    uint16_t port = 80;
    bool tls = false;
};

// Reads a `host` value; nullopt when it names no host or a bad port.
std::optional<CServerAddress> parseServerAddress(const std::string& text);

// The updater's command line.
struct CUpdaterArguments {
    std::optional<std::string> resultFile;  // `file`
    std::string digestCache;                // `crc`
    std::string host;                       // `host`
    std::string serverFolder;               // `dir`
    bool silent = false;
    bool check = false;
    bool force = false;
    std::optional<std::string> exec;

    // True when `crc`, `host` and `dir` were all given.
    bool complete = false;
};

CUpdaterArguments readUpdaterArguments(const std::map<std::string, std::string>& options);

}  // namespace vantrel
