/*
 * Runs the httpget and httppost tags as one non-blocking request at a time. startRequest copies
 * the tag block, builds the client and sends; pollRequest, called per frame, flushes, reads and on
 * completion hands the status and body to finishRequest. finishRequest writes the tag's result
 * variables, calls release and fires the tag's handler. m_request marks a request in flight, and
 * m_downloadPartial holds a download until commitDownload moves it onto m_downloadTarget.
 */
#include "engine/http/vantrel_http.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/atomic_write.h"
#include "file/binary_stream.h"
#include "net/http_socket.h"
#include "net/mime_multipart.h"
#include "net/url.h"

namespace vantrel {

namespace {

const char* const kBadUrlText = "ドメインが見つからないか、不正なURLです";
const char* const kSendFailedText = "サーバとの通信に失敗しました";
const char* const kReceiveFailedText = "サーバからの受信に失敗しました";

std::string indexed(const char* name, int n) {
    return name + std::to_string(n);
}

// The file name without its folders.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

CVantrelHttp::CVantrelHttp(CVantrel& engine) : m_engine(engine) {}

CVantrelHttp::~CVantrelHttp() {
    release();
}

void CVantrelHttp::release() {
    m_request.reset();
    // Only a partial file still named here is removed; commitDownload clears the name once the
    // file has replaced its target.
    if (!m_downloadPartial.empty()) removeQuietly(m_downloadPartial);
    m_downloadPartial.clear();
    m_downloadTarget.clear();
}

void CVantrelHttp::startRequest(const CScriptBlock& block) {
    // A tag that arrives while a request is in flight is ignored; release must have run first.
    if (m_request) return;
    // The block is copied first because sendPost, finishWithError and finishRequest all read
    // m_block.
    m_block = block;

    const CUrl url{std::string(block.get("url"))};
    if (url.host().empty()) {
        // Nothing to connect to: the request ends at once.
        m_request = std::make_shared<CHttpSocket>("", 0);
        finishWithError(kBadRequest);
        return;
    }
    const int port = url.port();
    m_request = std::make_shared<CHttpSocket>(
        url.host(), static_cast<uint16_t>(port > 0 && port < 65536 ? port : 0), url.isSecure());
    m_request->setNonBlocking(true);
    m_request->setTimeout(0);

    std::map<std::string, std::string> headers;
    // Headers are read as header_key0/header_value0 upward, and reading stops at the first index
    // that lacks either, so a gap at 1 hides index 2; a repeated key keeps its last value.
    for (int n = 0;; ++n) {
        const std::string key = indexed("header_key", n);
        const std::string value = indexed("header_value", n);
        if (!block.has(key) || !block.has(value)) break;
        headers[std::string(block.get(key))] = std::string(block.get(value));
    }
    m_request->setExtraHeaders(headers);

    if (block.has("filename")) {
        // The body goes to a file beside the target, which replaces the
        // target only once the whole response has arrived with status 200.
        m_downloadTarget = std::string(block.get("filename"));
        m_downloadPartial = m_downloadTarget + kPartialSuffix;
        m_request->setDownloadFile(m_downloadPartial);
    }

    const bool failed =
        block.name() == "httppost" ? sendPost(url.requestTarget()) : sendGet(url.requestTarget());
    // A send that fails at once ends the request with kBadRequest, the same code as an unusable
    // URL.
    if (failed) finishWithError(kBadRequest);
}

bool CVantrelHttp::sendGet(const std::string& target) {
    return m_request->sendRequestGet(target);
}

bool CVantrelHttp::sendPost(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<CMimeMultiPart> parts;
    bool hasFile = false;
    for (int n = 0;; ++n) {
        const std::string keyName = indexed("key", n);
        if (!m_block.has(keyName)) break;
        const std::string key(m_block.get(keyName));
        const std::string valueName = indexed("value", n);
        const std::string fileName = indexed("file", n);
        const std::string disposition = "Content-Disposition: form-data; name=\"" + key + "\"";
        // A value entry is kept both as a form pair and as a multipart part, because the body form
        // is chosen only after every entry has been read.
        if (m_block.has(valueName)) {
            const std::string value(m_block.get(valueName));
            fields.emplace_back(key, value);
            CMimeMultiPart part;
            part.header = disposition;
            part.text = value;
            parts.push_back(std::move(part));
        } else if (m_block.has(fileName)) {
            const std::string path(m_block.get(fileName));
            CMimeMultiPart part;
            // An unreadable file is logged and skipped; the loop still moves on to the next index,
            // so later entries are still sent.
            if (!readWholeFile(path, part.binary)) {
                log(0, "httppostタグ %sパラメータで指定されたファイルが見つかりません。",
                    fileName.c_str());
                continue;
            }
            part.header = disposition + "; filename=\"" + baseName(path) + "\"";
            // An empty file still makes a file part, with an empty body.
            parts.push_back(std::move(part));
            hasFile = true;
        } else {
            log(0,
                "httppostタグ %sパラメータに対応する %sパラメータまたは %sパラメータがありません。",
                keyName.c_str(), valueName.c_str(), fileName.c_str());
        }
    }

    std::map<std::string, std::string> headers;
    std::string body;
    // Without a file part, the body is key=value pairs joined by '&' in tag order, so
    // key0=a,value0=1,key1=b,value1=2 gives "a=1&b=2"; a single readable file switches the whole
    // body to multipart.
    if (!hasFile) {
        for (const auto& [key, value] : fields) {
            if (!body.empty()) body += '&';
            body += key + "=" + value;
        }
        headers["Content-Type"] = "application/x-www-form-urlencoded";
    } else {
        CBinaryStream stream;
        const std::string boundary = buildMultipart(stream, parts);
        if (const CBinaryStream::CMemoryInfo* flat = stream.flatten())
            body.assign(reinterpret_cast<const char*>(flat->data), flat->length);
        headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
    }
    // Script headers are added after Content-Type, so a header_key of that name overrides it.
    for (int n = 0;; ++n) {
        const std::string key = indexed("header_key", n);
        const std::string value = indexed("header_value", n);
        if (!m_block.has(key) || !m_block.has(value)) break;
        headers[std::string(m_block.get(key))] = std::string(m_block.get(value));
    }
    m_request->setExtraHeaders(headers);
    return m_request->sendRequestPost(target, body.data(), body.size());
}

bool CVantrelHttp::pollRequest() {
    // Returns true only when no request exists or it was cancelled, and a cancelled one sets no
    // variables and fires no handler; a request that is running, failing or finishing in this call
    // returns false.
    if (!m_request) return true;
    if (m_engine.variables().getNumber("s.http.cancel") != 0) {
        // A cancelled request is dropped at once, so that the next tag starts
        // its own.
        release();
        return true;
    }
    // Queued bytes are sent before any read, one flush per poll, and a failed flush ends the
    // request with kSendFailed.
    if (m_request->queuedBytes() > 0) {
        if (m_request->flush()) finishWithError(kSendFailed);
        return false;
    }
    std::string body;
    uint64_t size = 0;
    bool complete = false;
    if (m_request->pollResponse(body, size, complete)) {
        finishWithError(kReceiveFailed);
        return false;
    }
    // Completion is the client's word, so an empty body completes too.
    if (!complete) return false;
    const int status = m_request->statusCode();
    if (!m_downloadTarget.empty()) {
        // A failed commit reports kReceiveFailed; otherwise the status is passed on with empty
        // text, since the body went to the file.
        if (commitDownload(status)) {
            finishWithError(kReceiveFailed);
            return false;
        }
        finishRequest(status, "");
    } else {
        // The text ends at the first zero byte (cut in place: the body may be
        // large, and this runs inside a frame).
        const size_t zero = body.find('\0');
        if (zero != std::string::npos) body.resize(zero);
        finishRequest(status, std::move(body));
    }
    return false;
}

bool CVantrelHttp::commitDownload(int status) {
    // A non-200 status is not an error here: finishRequest still reports that status to the
    // script.
    if (status != 200) return false;  // the old file stays; release removes the partial one
    // An empty body creates no file on the way.
    const bool failed = std::filesystem::exists(m_downloadPartial)
                            ? commitFile(m_downloadPartial, m_downloadTarget)
                            : writeFileAtomically(m_downloadTarget, "");
    if (failed) {
        log(1, "%sタグ: ダウンロードしたファイルを %s に書き込めません。",
            std::string(m_block.name()).c_str(), m_downloadTarget.c_str());
        return true;
    }
    // The name is cleared only on success, so after a failed commit release removes the partial
    // file.
    m_downloadPartial.clear();
    return false;
}

void CVantrelHttp::finishWithError(int code) {
    // kBadRequest and kSendFailed have their own texts, and every other code gets the receive
    // text. The result reads TEXT(errorCode,systemError), with 0s when there is no client.
    const char* text = code == kBadRequest   ? kBadUrlText
                       : code == kSendFailed ? kSendFailedText
                                             : kReceiveFailedText;
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%s(%d,%d)", text, m_request ? m_request->errorCode() : 0,
                  m_request ? m_request->systemError() : 0);
    finishRequest(code, buffer);
}

void CVantrelHttp::finishRequest(int code, std::string text) {
    CVantrelVariables& variables = m_engine.variables();
    // The code is the HTTP status for a completed response, or the error constant passed in by
    // finishWithError.
    if (m_block.has("varname_code")) variables.setNumber(m_block.get("varname_code"), code);
    if (m_block.has("varname_data"))
        variables.takeString(m_block.get("varname_data"), std::move(text));
    // release runs before the handler fires so that m_request is empty again and startRequest does
    // not ignore a following tag.
    release();
    // The engine is in its HTTP status: the target runs when the status is
    // restored, at the next poll.
    m_engine.fireHandlerRecordWhenPossible(m_block);
}

}  // namespace vantrel
