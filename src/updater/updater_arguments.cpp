/*
 * Turns the command-line option map into CUpdaterArguments and a `host` value into a scheme, host
 * and port.
 */
#include "updater/updater_arguments.h"

#include <cstdlib>

namespace vantrel {

namespace {
std::optional<uint16_t> parsePort(const std::string& text) {
    // Only 1 to 5 ASCII digits pass, so the strtol call cannot overflow. "0", "65536" and "+80"
    // are rejected, and "00080" gives 80.
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        // Only the text side is lowered, so the prefix must be given in lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

std::optional<CServerAddress> parseServerAddress(const std::string& text) {
    CServerAddress address;
    std::string rest = text;
    if (startsWithNoCase(rest, "https://")) {
        address.tls = true;
        address.port = 443;
        rest.erase(0, 8);
    } else if (startsWithNoCase(rest, "http://")) {
        rest.erase(0, 7);
    }
    // A trailing slash after the host is harmless.
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // Any slash left after the trailing ones are removed is a path, so "host/dir" is rejected.
    if (rest.find('/') != std::string::npos) return std::nullopt;

    std::string portText;
    // Bracketed form: "[::1]:8080" gives host "::1" and port 8080. Anything after ']' other than
    // ":port" is rejected.
    if (!rest.empty() && rest[0] == '[') {
        size_t close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        address.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return std::nullopt;
            portText = rest.substr(close + 2);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        // The first colon splits off the port, so an unbracketed "::1" leaves an empty host and is
        // rejected.
        size_t colon = rest.find(':');
        address.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
    }
    if (address.host.empty()) return std::nullopt;
    if (!portText.empty()) {
        std::optional<uint16_t> port = parsePort(portText);
        if (!port) return std::nullopt;
        address.port = *port;
    }
    return address;
}

CUpdaterArguments readUpdaterArguments(const std::map<std::string, std::string>& options) {
    CUpdaterArguments arguments;
    auto value = [&](const char* key) -> const std::string* {
        auto it = options.find(key);
        return it == options.end() ? nullptr : &it->second;
    };
    if (const std::string* file = value("file")) arguments.resultFile = *file;
    const std::string* crc = value("crc");
    const std::string* host = value("host");
    const std::string* dir = value("dir");
    // The other options are still read when `complete` is false.
    arguments.complete = crc && host && dir;
    if (crc) arguments.digestCache = *crc;
    if (host) arguments.host = *host;
    if (dir) arguments.serverFolder = *dir;
    // Flags depend only on the key being present; any value, even an empty one, sets them.
    arguments.silent = value("silent") != nullptr;
    arguments.check = value("check") != nullptr;
    arguments.force = value("force") != nullptr;
    if (const std::string* exec = value("exec")) arguments.exec = *exec;
    return arguments;
}

}  // namespace vantrel
