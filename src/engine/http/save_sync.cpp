/*
 * Synchronises one save file with a save-data service over HTTP and blocks until done.
 * syncSaveFile first sends an info request and compares the service's time with the local file's
 * last write time, then calls download or upload. Each request gets its own client from connectTo
 * and is driven to its end by runToEnd under a kSaveSyncTimeoutMs deadline. Every failure returns
 * one of the messages below for the script; an empty string means success or nothing to do.
 */
#include "engine/http/save_sync.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/http/service_answer.h"
#include "file/atomic_write.h"
#include "file/binary_stream.h"
#include "net/http_socket.h"
#include "net/mime_multipart.h"
#include "net/url.h"
#include "variable/text_codecs.h"

namespace vantrel {

namespace {

// Returned when no client can be made or the request cannot be sent; kTransferFailed covers
// time-outs, failed reads and unusable download responses, and kCannotOpen covers local file
// errors.
const char* const kConnectFailed = "サーバへの接続に失敗しました";
const char* const kTransferFailed = "サーバとの通信中に問題が発生しました";
const char* const kCannotOpen = "指定されたファイルが開けません";

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A client for the URL (TLS for https://), driven without blocking so that a
// silent service ends in a time-out; null when the URL names no host.
std::unique_ptr<CHttpSocket> connectTo(const CUrl& url) {
    if (url.host().empty()) return nullptr;
    // A port outside 1..65535 is passed on as 0.
    const int port = url.port();
    auto http = std::make_unique<CHttpSocket>(
        url.host(), static_cast<uint16_t>(port > 0 && port < 65536 ? port : 0), url.isSecure());
    http->setNonBlocking(true);
    return http;
}

// Sends what is queued and reads the response to its end, sleeping 1 ms
// between polls. True when failed or out of time.
bool runToEnd(CHttpSocket& http, std::string& body) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kSaveSyncTimeoutMs);
    bool complete = false;
    while (!complete) {
        // The deadline is checked before each step, so a peer that keeps the connection open
        // without completing fails after kSaveSyncTimeoutMs; queued request bytes are flushed
        // before any response is read.
        if (std::chrono::steady_clock::now() >= deadline) return true;
        if (http.queuedBytes() > 0) {
            if (http.flush()) return true;
        } else {
            uint64_t size = 0;
            if (http.pollResponse(body, size, complete)) return true;
        }
        if (!complete) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Seconds since 1970 of the file's last write; 0 when it cannot be read.
long lastWriteTime(const std::string& path) {
    struct stat info {};
    // A missing file, or anything that is not a regular file, counts as time 0, the same as a
    // service time of 0.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<long>(info.st_mtime);
}

// Only the values are URL-encoded, and the query is appended directly to r.server, which is why
// the server URL must carry no query of its own.
std::string query(const char* mode, const SaveSyncRequest& r, const std::string& base) {
    return std::string("?mode=") + mode + "&appname=" + urlEncode(r.appname) +
           "&id=" + urlEncode(r.id) + "&pass=" + urlEncode(r.pass) + "&filename=" + urlEncode(base);
}

std::string download(const SaveSyncRequest& r, const std::string& base, const std::string& local) {
    const CUrl url(r.server + query("down", r, base));
    auto http = connectTo(url);
    if (!http || http->sendRequestGet(url.requestTarget())) return kConnectFailed;
    // The body stays in memory and replaces the save only when it is whole,
    // came with status 200 and is not empty.
    std::string body;
    if (runToEnd(*http, body) || http->statusCode() != 200 || body.empty()) return kTransferFailed;
    if (createParentFolders(local) || writeFileAtomically(local, body)) return kCannotOpen;
    return "";
}

std::string upload(const SaveSyncRequest& r, const std::string& base, const std::string& local,
                   long localTime) {
    std::ifstream in(local, std::ios::binary);
    if (!in) return kCannotOpen;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) return kCannotOpen;

    char time[32];
    std::snprintf(time, sizeof(time), "%ld", localTime);
    std::vector<CMimeMultiPart> parts;
    auto field = [&parts](const std::string& name, const std::string& value) {
        CMimeMultiPart part;
        part.header = "Content-Disposition: form-data; name=\"" + name + "\"";
        part.text = value;
        parts.push_back(std::move(part));
    };
    // The upload carries its mode and credentials as form fields rather than in the URL; filename
    // holds the base name and filetime the local write time in decimal seconds.
    field("mode", "up");
    field("appname", r.appname);
    field("id", r.id);
    field("pass", r.pass);
    field("filename", base);
    field("filetime", time);
    CMimeMultiPart filePart;
    // This part's header quotes r.file as given, folders included, while the filename field above
    // carries only its base name.
    filePart.header = "Content-Disposition: form-data; name=\"file\"; filename=\"" + r.file +
                      "\"\r\nContent-Type: application/octet-stream";
    filePart.binary = std::move(bytes);
    parts.push_back(std::move(filePart));

    CBinaryStream stream;
    const std::string boundary = buildMultipart(stream, parts);
    std::string body;
    if (const CBinaryStream::CMemoryInfo* flat = stream.flatten())
        body.assign(reinterpret_cast<const char*>(flat->data), flat->length);

    // The post goes to r.server itself, without a query.
    const CUrl url(r.server);
    auto http = connectTo(url);
    if (!http) return kConnectFailed;
    http->setExtraHeaders({{"Content-Type", "multipart/form-data; boundary=" + boundary}});
    if (http->sendRequestPost(url.requestTarget(), body.data(), body.size())) return kConnectFailed;
    std::string answer;
    if (runToEnd(*http, answer)) return kTransferFailed;
    // The upload's status code is not checked; the answer body alone decides the result, through
    // readUploadAnswer.
    return readUploadAnswer(answer);
}

}  // namespace

std::string syncSaveFile(const SaveSyncRequest& r) {
    const std::string base = baseName(r.file);
    const CUrl infoUrl(r.server + query("info", r, base));
    auto http = connectTo(infoUrl);
    if (!http || http->sendRequestGet(infoUrl.requestTarget())) return kConnectFailed;
    std::string answer;
    if (runToEnd(*http, answer)) return kTransferFailed;
    long serverTime = 0;
    if (std::string message = readInfoAnswer(answer, serverTime); !message.empty()) return message;

    // The save file is found in the save folder; the current folder stays.
    std::string local = r.file;
    // A relative file is joined to saveFolder, so "a/b.sav" under "Saves" becomes "Saves/a/b.sav";
    // an absolute path or an empty saveFolder leaves r.file as it is.
    if (!r.saveFolder.empty() && !std::filesystem::path(r.file).is_absolute())
        local = (std::filesystem::path(r.saveFolder) / r.file).string();
    const long localTime = lastWriteTime(local);
    // The newer side wins: a service time of 500 against a local 400 downloads, 300 against 400
    // uploads, and equal times do nothing, including a missing local file when the service time is
    // 0.
    if (serverTime > localTime) return download(r, base, local);
    if (serverTime < localTime) return upload(r, base, local, localTime);
    return "";
}

}  // namespace vantrel
