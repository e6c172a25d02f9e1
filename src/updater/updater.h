#pragma once

#include <cstdio>
#include <string>

#include "updater/digest_cache.h"
#include "updater/updater_arguments.h"
#include "updater/updater_dialogs.h"

namespace vantrel {

class CHttpSocket;

// One run of the update program: fetches the server's list of files with
// their digests, compares each with the local file (through the digest cache),
// downloads what differs, checks each download's digest before it replaces the
// old file, saves the cache, reports the result and may start a program.
class CUpdater {
  public:
    struct COptions {
        // The game folder (the program's own folder); relative names of the
        // command line and of the list are taken below it.
        std::string root = ".";
        // A download or request that makes no progress for this long fails.
        int stallTimeoutMs = 30000;
        // Pause after the list message, so that it can be read.
        int listFailurePauseMs = 3000;
        // PEM file of trusted certificates for https hosts; empty: the system's.
        std::string caFile;
        // Console output (nothing is written in silent mode).
        std::FILE* console = stdout;
        IUpdaterDialogs* dialogs = nullptr;
    };

    CUpdater(CUpdaterArguments arguments, COptions options);

    // Runs to the end and returns the result code (update_result), which is
    // also written to the result file when one was named.
    int run();

    const CDigestCache& digestCache() const { return m_cache; }
    // Process id of the program started by `exec`, or -1.
    int startedProcess() const { return m_started; }

  private:
    int runSteps();
    int report(int code);
    void print(const char* format, const std::string& a = {}, const std::string& b = {});
    std::string underRoot(const std::string& path) const;
    bool fetchList(CHttpSocket& http, std::string& body);
    // Downloads one listed file and puts it in place; prints the outcome.
    void download(CHttpSocket& http, const std::string& name, const std::string& remoteDigest);
    bool askToUpdate();
    void startProgram();

    CUpdaterArguments m_arguments;
    COptions m_options;
    CDigestCache m_cache;
    int m_started = -1;
};

// Percent-encodes a listed name for the request line (bytes other than
// letters, digits, `/` and the URL punctuation that needs no escape).
std::string encodeRequestName(const std::string& name);

}  // namespace vantrel
