/*
 * Runs one update pass. runSteps fetches "list.php" from the server folder and checks each listed
 * name. It then compares the local file's digest with the listed one, taking it from the cache or
 * hashing the file on a miss. Each differing file is downloaded into a ".dl" temporary, hashed
 * again and committed over the local file. One CHttpSocket serves every request in turn; request()
 * sends a failed request once more on a new connection. Consent is asked before the first download
 * unless forced. The cache is saved at the end, and run() passes the result code through report().
 */
#include "updater/updater.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "debug/log.h"
#include "file/atomic_write.h"
#include "net/http_socket.h"
#include "net/net_errors.h"
#include "updater/file_digest.h"
#include "updater/process_start.h"
#include "updater/result_file.h"
#include "updater/safe_name.h"
#include "updater/update_list.h"
#include "updater/updater_messages.h"

namespace vantrel {

namespace {
// Bytes that could drive the terminal are not printed as they are.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become '?'; bytes from 0x80 up pass, so UTF-8 names print
        // whole.
        if (u < 0x20 || u == 0x7f) c = '?';
    }
    return out;
}

bool isSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

enum class Exchange { kDone, kSendFailed, kReceiveFailed };

// Sends a GET and reads the response to its end; a status other than 2xx
// counts as a failed receive.
Exchange exchange(CHttpSocket& http, const std::string& target, std::string& body) {
    // A nonzero return from sendRequestGet or pollResponse is taken as failure.
    if (http.sendRequestGet(target)) return Exchange::kSendFailed;
    uint64_t size = 0;
    bool complete = false;
    // pollResponse is called until it reports the response complete, adding to `body` across
    // calls.
    while (!complete) {
        if (http.pollResponse(body, size, complete)) return Exchange::kReceiveFailed;
    }
    return isSuccessStatus(http.statusCode()) ? Exchange::kDone : Exchange::kReceiveFailed;
}

bool isTimeout(int code) {
    return code == net_error::kConnectTimeout || code == net_error::kSendTimeout ||
           code == net_error::kReceiveTimeout;
}

// One request. A server may close a kept-alive connection after any response
// (HTTP/1.0 servers always do); a request that fails on a reused connection
// for any reason but a time-out or an error status is sent once more on a new
// connection, after `restart` has prepared for it (false: do not retry).
template <typename Restart>
Exchange request(CHttpSocket& http, const std::string& target, std::string& body, Restart restart) {
    // Sampled before the exchange, because a failed exchange changes the connection state.
    bool reused = http.connectionState() == CClientSocket::kConnected;
    Exchange result = exchange(http, target, body);
    // A failure with error code 0 comes from the status check, not the socket, so it is not
    // retried.
    if (result == Exchange::kDone || !reused || http.errorCode() == 0 ||
        isTimeout(http.errorCode())) {
        return result;
    }
    // The old connection is closed so that the second exchange opens a new one.
    http.closeSocket();
    if (!restart()) return result;
    return exchange(http, target, body);
}

// Whether the local file is there as a regular file (one stat call: in an
// up-to-date folder with a filled cache nothing else touches the file).
bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

std::string encodeRequestName(const std::string& name) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                     std::strchr("/-._~!$&'()*+,;=:@", u) != nullptr;
        // strchr also matches a NUL byte (it finds the terminator), so 0 is excluded here and
        // escaped as %00.
        if (plain && u != 0) {
            out += c;
        } else {
            out += '%';
            // High nibble then low nibble: a space (0x20) becomes "%20", and each byte of a
            // multi-byte character is escaped on its own.
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

CUpdater::CUpdater(CUpdaterArguments arguments, COptions options)
    : m_arguments(std::move(arguments)), m_options(std::move(options)) {}

int CUpdater::run() {
    return report(runSteps());
}

int CUpdater::report(int code) {
    // The code is written whatever it is, including kMissingArguments and kListFailed.
    if (m_arguments.resultFile) {
        // A result file that cannot be written does not change the outcome.
        writeResultFile(underRoot(*m_arguments.resultFile), code);
    }
    return code;
}

std::string CUpdater::underRoot(const std::string& path) const {
    // Absolute paths stay as they are; "a/b" with the default root becomes "./a/b".
    if (!path.empty() && path[0] == '/') return path;
    return m_options.root + "/" + path;
}

void CUpdater::print(const char* format, const std::string& a, const std::string& b) {
    // Both arguments are passed through printable, so a listed name cannot send control bytes to
    // the console.
    if (m_arguments.silent || m_options.console == nullptr) return;
    std::fprintf(m_options.console, format, printable(a).c_str(), printable(b).c_str());
    std::fflush(m_options.console);
}

bool CUpdater::fetchList(CHttpSocket& http, std::string& body) {
    // The list is read into `body` in memory, so no download file is set for it.
    http.setDownloadFile("");
    http.setBodyLimit(0);
    return request(http, m_arguments.serverFolder + "list.php", body, [] { return true; }) ==
           Exchange::kDone;
}

int CUpdater::runSteps() {
    // Without `crc`, `host` and `dir` nothing is fetched and the cache is not touched.
    if (!m_arguments.complete) return update_result::kMissingArguments;

    // Loaded before any comparison; entries are added during the run and saved only on the normal
    // path.
    m_cache.load(underRoot(m_arguments.digestCache));

    std::optional<CServerAddress> server = parseServerAddress(m_arguments.host);
    std::optional<CHttpSocket> http;
    std::string body;
    // An unreadable host leaves `http` empty, which then takes the same path as a failed list
    // fetch.
    if (server) {
        http.emplace(server->host, server->port, server->tls);
        http->setTimeout(m_options.stallTimeoutMs);
        if (!m_options.caFile.empty()) http->setCaFile(m_options.caFile);
    } else {
        log(1, "サーバー %s を読めません。", m_arguments.host.c_str());
    }
    if (!http || !fetchList(*http, body)) {
        print(updater_text::kListFailed);
        std::this_thread::sleep_for(std::chrono::milliseconds(m_options.listFailurePauseMs));
        return update_result::kListFailed;
    }

    bool anyUpdate = false;
    CNameChecker names(m_options.root);
    for (const CListEntry& entry : parseUpdateList(body)) {
        NameProblem problem = names.check(entry.name);
        // A name that fails the check is only logged, never downloaded.
        if (problem != NameProblem::kNone) {
            log(1, "ファイル名 %s は%s。このファイルは無視します。", printable(entry.name).c_str(),
                describeNameProblem(problem));
            continue;
        }
        std::string local = underRoot(localPathOf(entry.name));
        // A missing or non-regular local file always counts as different.
        bool exists = isRegularFile(local);
        if (exists) {
            auto cached = m_cache.entries().find(entry.name);
            if (cached == m_cache.entries().end()) {
                // On a cache miss the file is hashed once and the digest remembered. A file that
                // cannot be hashed stays uncached and is downloaded again.
                if (std::optional<std::string> digest = digestOfFile(local)) {
                    cached = m_cache.entries().emplace(entry.name, *digest).first;
                }
            }
            // Digests are compared as exact text, so a listed digest ending in CR never matches.
            if (cached != m_cache.entries().end() && cached->second == entry.digest) {
                print(updater_text::kUpToDate, entry.name);
                continue;
            }
        }

        // Check mode returns at the first differing file, before any download and without saving
        // the cache.
        if (m_arguments.check) return update_result::kUpdateNeeded;
        // Consent is asked only before the first download; a No, or no dialogs at all, ends the
        // run with kUpdateNeeded.
        if (!anyUpdate && !m_arguments.force && !askToUpdate()) {
            return update_result::kUpdateNeeded;
        }
        anyUpdate = true;
        print(exists ? updater_text::kDownloadingExisting : updater_text::kDownloadingNew,
              entry.name);
        // A failed download does not stop the loop; the remaining entries are still handled.
        download(*http, entry.name, entry.digest);
    }

    // Reached in check mode only when every valid entry matched.
    if (m_arguments.check) return update_result::kUpToDate;
    if (!m_arguments.silent && m_options.dialogs) {
        m_options.dialogs->showMessage(
            updater_text::kCaption, anyUpdate ? updater_text::kUpdated : updater_text::kAllCurrent);
    }
    // A nonzero save result counts as failure; it is only logged and does not change the result
    // code.
    if (m_cache.save(underRoot(m_arguments.digestCache))) {
        log(1, "ダイジェストの記録 %s を書けません。", m_arguments.digestCache.c_str());
    }
    // The program is started even when some downloads failed.
    if (m_arguments.exec) startProgram();
    return update_result::kCompleted;
}

bool CUpdater::askToUpdate() {
    if (!m_options.dialogs) return false;
    return m_options.dialogs->askYesNo(updater_text::kCaption, updater_text::kQuestion);
}

void CUpdater::download(CHttpSocket& http, const std::string& name,
                        const std::string& remoteDigest) {
    std::string local = underRoot(localPathOf(name));
    // The temporary sits beside the target, in the same folder.
    std::string temporary = local + ".dl";

    // A fresh, empty temporary file; an old one (or a link planted under its
    // name) is removed first, so nothing is written through a link.
    createParentFolders(temporary);
    ::unlink(temporary.c_str());
    // O_EXCL fails if something recreated the name after the unlink, instead of reusing it. The
    // file is closed at once and the socket later writes to it by name.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        log(1, "一時ファイル %s を作れません: %s", printable(temporary).c_str(),
            std::strerror(errno));
        print(updater_text::kDownloadFailed);
        return;
    }
    ::close(fd);

    http.setDownloadFile(temporary);
    http.setBodyLimit(std::numeric_limits<uint64_t>::max() / 2);
    std::string unused;
    Exchange result = request(http, m_arguments.serverFolder + encodeRequestName(name), unused,
                              [&] { return ::truncate(temporary.c_str(), 0) == 0; });
    if (result != Exchange::kDone) {
        print(result == Exchange::kSendFailed ? updater_text::kConnectFailed
                                              : updater_text::kDownloadFailed);
        // Closing here makes the next file start on a fresh connection.
        http.closeSocket();
        ::unlink(temporary.c_str());
        return;
    }

    // The digest is taken from the bytes on disk, not from the received stream.
    std::optional<std::string> digest = digestOfFile(temporary);
    if (!digest) {
        print(updater_text::kOpenFailed);
        ::unlink(temporary.c_str());
        return;
    }
    // On a mismatch the remote digest is printed first, then the local one; the old file stays
    // untouched.
    if (*digest != remoteDigest) {
        print(updater_text::kDigestMismatch, remoteDigest, *digest);
        ::unlink(temporary.c_str());
        return;
    }
    // The checked download takes the old file's place in one step.
    if (commitFile(temporary, local)) {
        log(1, "ファイル %s を置き換えられません: %s", printable(name).c_str(),
            std::strerror(errno));
        print(updater_text::kDownloadFailed);
        ::unlink(temporary.c_str());
        return;
    }
    // The cache takes the verified digest only after the file is in place.
    m_cache.entries()[name] = *digest;
    print(updater_text::kSucceeded);
}

void CUpdater::startProgram() {
    // An exec value that cannot be split, or splits into no words, starts nothing.
    std::optional<std::vector<std::string>> words = splitCommandWords(*m_arguments.exec);
    if (!words || words->empty()) {
        log(1, "起動するコマンド %s を読めません。", m_arguments.exec->c_str());
        return;
    }
    // The program is started in the root folder; a negative result is kept as the process id.
    m_started = startProcess(*words, m_options.root);
    if (m_started < 0) {
        log(1, "%s を起動できません: %s", (*words)[0].c_str(), std::strerror(errno));
    }
}

}  // namespace vantrel
