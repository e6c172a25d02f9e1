#pragma once

#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "file_server.h"
#include "support/temp_dir.h"
#include "updater/updater.h"

namespace vantrel::test {

// SHA-1 of a text as the updater writes digests.
inline std::string sha1Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

// Dialogs that answer the question as told and remember what was shown.
class ScriptedDialogs : public IUpdaterDialogs {
  public:
    explicit ScriptedDialogs(bool yes = true) : m_yes(yes) {}
    bool askYesNo(const std::string& caption, const std::string& text) override {
        questions.push_back(caption + "|" + text);
        return m_yes;
    }
    void showMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + "|" + text);
    }
    std::vector<std::string> questions;
    std::vector<std::string> messages;

  private:
    bool m_yes;
};

struct RunResult {
    int code = 0;
    std::string console;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
};

// Runs the updater in this process on the game folder `game` against
// `server`, with the command-line options `options` added to -crc, -host and
// -dir (an option mapped to "" is a switch).
inline RunResult runUpdater(const std::string& root, const FileServer& server,
                            std::map<std::string, std::string> options = {}, bool yes = true,
                            int stallTimeoutMs = 5000, const std::string& caFile = "") {
    options.emplace("crc", "cache.dat");
    options.emplace("host", server.host());
    options.emplace("dir", server.folder());
    ScriptedDialogs dialogs(yes);
    CUpdater::COptions settings;
    settings.root = root;
    settings.stallTimeoutMs = stallTimeoutMs;
    settings.listFailurePauseMs = 0;
    settings.caFile = caFile;
    std::FILE* console = std::tmpfile();
    settings.console = console;
    settings.dialogs = &dialogs;
    CUpdater updater(readUpdaterArguments(options), settings);
    RunResult result;
    result.code = updater.run();
    std::fflush(console);
    std::rewind(console);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, console)) > 0)
        result.console.append(buffer, n);
    std::fclose(console);
    result.questions = dialogs.questions;
    result.messages = dialogs.messages;
    return result;
}

inline RunResult runUpdater(const TempDir& game, const FileServer& server,
                            std::map<std::string, std::string> options = {}, bool yes = true,
                            int stallTimeoutMs = 5000, const std::string& caFile = "") {
    return runUpdater(game.str(), server, std::move(options), yes, stallTimeoutMs, caFile);
}

// A list body naming each file with the digest of its content.
inline std::string listOf(const std::map<std::string, std::string>& files) {
    std::string body;
    for (const auto& [name, content] : files) body += name + "," + sha1Hex(content) + "\n";
    return body;
}

}  // namespace vantrel::test
