/*
 * Sends HTTP GET and POST requests over the inherited client socket and reads each response in
 * steps through CHttpResponseParser. sendRequest builds the request text and queues it. The caller
 * then calls pollResponse repeatedly: it starts the parser with the current body limit, flushes
 * queued bytes, receives into m_received and feeds the range from m_unparsedPos to m_unparsedEnd
 * to the parser. Body bytes pass through storeBody into m_memoryBody or the download file. At
 * kHeaderDone, afterHeader either follows a redirect or calls beginBody, and at kComplete deliver
 * hands the body out. Failures during a response go through failResponse, which drops the parser
 * state, buffers and file.
 */
#include "net/http_socket.h"

#include <cinttypes>

#include "net/net_errors.h"
#include "net/url.h"

namespace vantrel {

namespace {

// A port of 0 picks the scheme's port: defaultPort(0, true) is 443, while defaultPort(8080, true)
// stays 8080.
uint16_t defaultPort(uint16_t port, bool tls) {
    if (port != 0) return port;
    return tls ? 443 : 80;
}

// Request text must not be split by line breaks smuggled into its parts.
std::string oneLine(const std::string& text) {
    // Drops CR and LF rather than rejecting the text, so "a\r\nX: y" becomes "aX: y" and stays on
    // one request line.
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n') result += c;
    }
    return result;
}

// Only these four statuses are followed; any other status, including other 3xx codes, is read as
// an ordinary response with its body.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307;
}

}  // namespace

CHttpSocket::CHttpSocket(std::string host, uint16_t port, bool tls)
    : CClientSocket(std::move(host), defaultPort(port, tls)) {
    // The base constructor already received the port defaulted for `tls`, so the TLS flag is set
    // to match it.
    setTls(tls);
}

CHttpSocket::~CHttpSocket() {
    closeDownload();
}

// An explicit limit wins; otherwise the limit is kDefaultMemoryLimit for an in-memory body and
// kDefaultFileLimit when a download file name is set.
uint64_t CHttpSocket::bodyLimit() const {
    if (m_bodyLimit != 0) return m_bodyLimit;
    return m_downloadName.empty() ? kDefaultMemoryLimit : kDefaultFileLimit;
}

// kHeaderDone (5) is an internal pause, so it is reported as 1 (reading the header) and callers
// only ever see 0 to 4.
int CHttpSocket::responseState() const {
    CHttpResponseParser::State state = m_parser.state();
    return state == CHttpResponseParser::kHeaderDone ? 1 : static_cast<int>(state);
}

bool CHttpSocket::sendRequestGet(const std::string& target) {
    // Only the public entry points reset the count; redirect() calls sendRequest directly, so the
    // count grows across one redirect chain.
    m_redirects = 0;
    return sendRequest("GET", target, nullptr, 0);
}

bool CHttpSocket::sendRequestPost(const std::string& target, const void* body, size_t size) {
    m_redirects = 0;
    return sendRequest("POST", target, body, size);
}

bool CHttpSocket::sendRequest(const std::string& method, const std::string& target,
                              const void* body, size_t size) {
    // This flag also turns off redirect following in afterHeader, so a POST is never re-sent as a
    // GET.
    m_lastPost = method == "POST";
    // Clears what is left of the previous response (parser, memory body, open file) so that none
    // of it mixes into the new one.
    m_parser.reset();
    m_memoryBody.clear();
    closeDownload();
    clearError();

    std::string path = oneLine(target);
    // An empty target becomes "/", and "index.html" becomes "/index.html".
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    std::string request = method + " " + path + " HTTP/1.1\r\n";
    request += "Host: " + oneLine(host()) + "\r\n";
    request += "User-Agent: " + m_userAgent + "\r\n";
    request += "Connection: Keep-Alive\r\n";
    request += "Cache-Control: no-cache\r\n";
    if (m_lastPost) {
        char length[32];
        // The size is cast to unsigned long to match "%lu"; a size of 1234 gives "Content-Length:
        // 1234".
        std::snprintf(length, sizeof(length), "%lu", static_cast<unsigned long>(size));
        request += "Content-Length: " + std::string(length) + "\r\n";
    }
    // Extra headers come after the built-in ones, with line breaks stripped from both names and
    // values.
    for (const auto& [name, value] : m_extraHeaders) {
        request += oneLine(name) + ": " + oneLine(value) + "\r\n";
    }
    request += "\r\n";
    // Only a POST carries a body; the body arguments of a GET are ignored.
    if (m_lastPost && size > 0) request.append(static_cast<const char*>(body), size);
    // The result of enqueue is returned as is; callers here treat true as failure.
    return enqueue(request.data(), request.size());
}

void CHttpSocket::closeDownload() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // The size is reset even when no file was open, so the next download starts counting from 0.
    m_fileSize = 0;
}

// Always returns true, so callers can write `return failResponse(...)` as their failure result;
// shrink_to_fit also frees the room held by a large partial body.
bool CHttpSocket::failResponse(int code, int systemError) {
    fail(code, systemError);
    m_parser.reset();
    m_unparsedEnd = 0;
    m_unparsedPos = 0;
    m_memoryBody.clear();
    m_memoryBody.shrink_to_fit();
    closeDownload();
    return true;
}

// Used as the parser's body sink: a non-zero result stops feed, which returns it, and pollResponse
// then fails with that code.
int CHttpSocket::storeBody(const char* data, size_t size) {
    bool chunked = m_parser.state() == CHttpResponseParser::kChunked;
    if (m_downloadName.empty()) {
        // A body of known length gets its room once, so that a large body
        // is not copied again each time the buffer doubles (a frame-long
        // stall for a body of several megabytes read from a frame loop).
        if (!chunked && m_memoryBody.empty()) {
            const uint64_t length = m_parser.contentLength();
            // Room is reserved only when the announced length is within the limit, so a huge
            // Content-Length cannot force a huge allocation. For example, a Content-Length of
            // 5,000,000 under the 64 MiB default gets 5,000,000 bytes reserved once, on the first
            // piece.
            if (length > 0 && length <= bodyLimit()) m_memoryBody.reserve(length);
        }
        m_memoryBody.append(data, size);
        return 0;
    }
    if (m_file == nullptr) {
        // The file is opened lazily on the first body bytes, and "wb" truncates any earlier file
        // of that name.
        m_file = std::fopen(m_downloadName.c_str(), "wb");
        if (m_file == nullptr) {
            return chunked ? net_error::kStoreCreateChunked : net_error::kStoreCreateKnownLength;
        }
    }
    if (std::fwrite(data, 1, size, m_file) != size) {
        return chunked ? net_error::kStoreWriteChunked : net_error::kStoreWriteKnownLength;
    }
    m_fileSize += size;
    return 0;
}

bool CHttpSocket::pollResponse(std::string& body, uint64_t& size, bool& complete) {
    complete = false;
    size = 0;
    body.clear();
    // After deliver calls endResponse the state is kNotStarted, so each new response starts the
    // parser with the body limit that applies at that moment.
    if (m_parser.state() == CHttpResponseParser::kNotStarted) {
        CHttpResponseParser::CLimits limits;
        limits.body = bodyLimit();
        m_parser.start(limits);
    }
    // A request still (partly) queued, such as the one after a redirect in
    // non-blocking mode, goes out first.
    if (queuedBytes() > 0) {
        // flush returns true on failure. If bytes are still queued afterwards, the call returns
        // false (neither failed nor complete) and sending resumes on the next poll.
        if (flush()) return failResponse(errorCode(), systemError());
        if (queuedBytes() > 0) return false;
    }

    // New data is received only once every earlier byte is consumed. Bytes left over after a
    // completed response stay in m_received and are fed to the next response.
    if (m_unparsedPos >= m_unparsedEnd) {
        m_unparsedPos = 0;
        m_unparsedEnd = 0;
        if (receive(m_received, m_unparsedEnd, 0)) return failResponse(errorCode(), systemError());
        // Receiving nothing while still connected just means nothing has arrived yet. After the
        // peer has closed, finish decides whether the response read so far counts as whole.
        if (m_unparsedEnd == 0) {
            if (connectionState() == kConnected) return false;
            if (int error = m_parser.finish()) return failResponse(error);
            return deliver(body, size, complete);
        }
    }

    auto sink = [this](const char* data, size_t length) { return storeBody(data, length); };
    // feed stops at kHeaderDone and at kComplete, so this loop acts on that state and then feeds
    // the rest of the buffer.
    while (true) {
        size_t used = 0;
        int error = m_parser.feed(m_received.data() + m_unparsedPos, m_unparsedEnd - m_unparsedPos,
                                  used, sink);
        m_unparsedPos += used;
        if (error != 0) return failResponse(error);
        if (m_parser.state() == CHttpResponseParser::kHeaderDone) {
            bool redirected = false;
            // afterHeader returns true on failure. After a redirect the buffer was already cleared
            // and a new request queued, so this call returns false and the new response is read on
            // later polls.
            if (afterHeader(redirected)) return true;
            if (redirected) return false;
        }
        if (m_parser.state() == CHttpResponseParser::kComplete) {
            return deliver(body, size, complete);
        }
        // The loop also stops when the parser took nothing, so it cannot spin on bytes it will not
        // accept.
        if (m_unparsedPos >= m_unparsedEnd || used == 0) break;
    }
    // The server closed right after these bytes and the response is not whole.
    if (connectionState() != kConnected) {
        if (int error = m_parser.finish()) return failResponse(error);
    }
    return false;
}

bool CHttpSocket::afterHeader(bool& redirected) {
    redirected = false;
    // Only a GET whose status is a redirect and which carries a Location header is redirected;
    // without the header the body is read as usual.
    if (!m_lastPost && isRedirectStatus(m_parser.statusCode())) {
        if (const std::string* location = m_parser.header("location")) {
            redirected = true;
            return redirect(*location);
        }
    }
    if (int error = m_parser.beginBody()) return failResponse(error);
    return false;
}

bool CHttpSocket::redirect(const std::string& location) {
    // The counter rises on each hop, so with kMaxRedirects of 10 the 11th redirect in a row fails.
    if (++m_redirects > kMaxRedirects) return failResponse(net_error::kTooManyRedirects);
    CUrl url(location);
    std::string newHost = url.host();
    bool secure = tls();
    uint16_t newPort = 0;
    // A location such as "/a/b" keeps the current host, port and TLS setting.
    if (url.host().empty() && !location.empty() && location[0] == '/') {
        // A location without scheme and host stays on this server.
        newHost = host();
        newPort = port();
    } else {
        if (url.isSecure()) {
            secure = true;
        } else if (url.scheme().empty()) {
            // No scheme: keep the current one.
        } else if (url.scheme() == "http://" || url.scheme() == "HTTP://") {
            if (tls()) return failResponse(net_error::kRedirectInsecure);
            secure = false;
        } else {
            return failResponse(net_error::kRedirectScheme);
        }
        newPort = defaultPort(static_cast<uint16_t>(url.port()), secure);
    }

    // The old connection is closed and its unread bytes are dropped before the endpoint and TLS
    // setting change.
    closeSocket();
    m_unparsedEnd = 0;
    m_unparsedPos = 0;
    setEndpoint(newHost, newPort);
    setTls(secure);
    // sendRequest already reset the parser and the buffers; a failed send ends the response
    // through failResponse.
    if (sendRequest("GET", url.requestTarget(), nullptr, 0)) {
        m_parser.reset();
        return failResponse(errorCode(), systemError());
    }
    return false;
}

bool CHttpSocket::deliver(std::string& body, uint64_t& size, bool& complete) {
    if (!m_downloadName.empty()) {
        if (m_file == nullptr) {
            // An empty body still leaves an (empty) file behind.
            m_file = std::fopen(m_downloadName.c_str(), "wb");
            if (m_file == nullptr) return failResponse(net_error::kDownloadFileMissing);
        }
        bool written = std::fflush(m_file) == 0;
        size = m_fileSize;
        // Both flush and close must succeed; the file is closed and forgotten even when one of
        // them failed.
        written = std::fclose(m_file) == 0 && written;
        m_file = nullptr;
        m_fileSize = 0;
        if (!written) {
            // The error kind follows the header: no Content-Length header counts as a chunked
            // body.
            bool chunked = m_parser.headers().count("content-length") == 0;
            return failResponse(chunked ? net_error::kStoreWriteChunked
                                        : net_error::kStoreWriteKnownLength);
        }
    } else {
        size = m_memoryBody.size();
        body = std::move(m_memoryBody);
        // The moved-from string is given a fresh empty value, so the next response starts from a
        // known state.
        m_memoryBody = std::string();
    }
    complete = true;
    // The state returns to kNotStarted while the status and headers stay readable, and the next
    // poll starts a fresh parse.
    m_parser.endResponse();
    return false;
}

}  // namespace vantrel
