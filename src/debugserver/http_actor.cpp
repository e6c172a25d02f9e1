/*
 * Turns the bytes of an HTTP/1.1 connection into requests: onReceive feeds each byte to take, a
 * state machine over the request line and header lines, and copies the body in bulk once
 * headersDone has accepted a Content-Length. complete then checks Host and Origin against the
 * loopback names and the server's port, calls onGet or onPost, and resets the parser for the next
 * request. Each error goes through fail, which queues an empty status answer with Connection:
 * close; m_closing then stops all reading, and shouldClose ends the connection once that answer
 * has been sent.
 */
#include "debugserver/http_actor.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace vantrel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Drops spaces and tabs at both ends of text from `from` on; after the colon of "Host:  localhost
// ", this yields "localhost".
std::string trimmed(const std::string& text, size_t from) {
    size_t begin = from;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Only ASCII A to Z change, so comparisons ignore case without depending on the locale.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "NAME" or "NAME:PORT" for a loopback name, PORT being `port` in decimal.
bool namesLoopback(const std::string& authority, uint16_t port) {
    const std::string lower = lowered(authority);
    for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) {
        const std::string n = name;
        if (lower == n || lower == n + ":" + std::to_string(port)) return true;
    }
    return false;
}

}  // namespace

CHttpActor::CHttpActor(int socket, std::string peer, uint16_t port)
    : CActor(socket, std::move(peer)), m_port(port) {}

bool CHttpActor::hostAllowed(const std::string& host, uint16_t port) {
    return namesLoopback(host, port);
}

bool CHttpActor::originAllowed(const std::string& origin, uint16_t port) {
    // The server's own pages: "http://" and a loopback name with the port.
    const std::string lower = lowered(origin);
    for (const char* name : {"localhost", "127.0.0.1", "[::1]"})
        if (lower == "http://" + std::string(name) + ":" + std::to_string(port)) return true;
    return false;
}

uint16_t CHttpActor::serverPort() {
    // Read once from the socket's local address and kept in m_port; if getsockname fails or the
    // family is neither IPv4 nor IPv6, it stays 0 and is tried again next time.
    if (m_port == 0 && socket() >= 0) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (getsockname(socket(), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            if (address.ss_family == AF_INET)
                m_port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
            else if (address.ss_family == AF_INET6)
                m_port = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        }
    }
    return m_port;
}

bool CHttpActor::shouldClose() const {
    // A close answer still in the queue keeps the connection open until sendQueued has written it.
    return CActor::shouldClose() || (m_closing && !hasQueued());
}

// m_port and m_closing belong to the connection and survive; everything else returns to its
// initial value.
void CHttpActor::reset() {
    m_state = kStart;
    m_method.clear();
    m_isPost = false;
    m_target.clear();
    m_version.clear();
    m_line.clear();
    m_headerName.clear();
    m_headers.clear();
    m_requestLine = 0;
    m_contentLength = 0;
    m_bodyReceived = 0;
    m_body.clear();
}

bool CHttpActor::onReceive(const char* bytes, size_t length) {
    for (size_t i = 0; i < length && !m_closing;) {
        if (m_state == kBody) {
            // The body is taken in one piece, as far as it goes.
            const size_t n = static_cast<size_t>(
                std::min<uint64_t>(m_contentLength - m_bodyReceived, length - i));
            m_body.append(bytes + i, n);
            m_bodyReceived += n;
            i += n;
            if (m_bodyReceived == m_contentLength) complete();
            continue;
        }
        // take returns true only for a method other than GET or POST; other errors go through
        // fail, which ends this loop via m_closing.
        if (take(bytes[i++])) return true;
    }
    return false;
}

bool CHttpActor::take(char c) {
    // Method, target and version share one byte count against kMaxRequestLine.
    if (m_state >= kMethod && m_state <= kVersion && ++m_requestLine > kMaxRequestLine) {
        fail("414 URI Too Long");
        return false;
    }
    switch (m_state) {
        case kStart:
            // Empty lines between requests are allowed.
            if (c == '\r' || c == '\n') return false;
            m_state = kMethod;
            [[fallthrough]];
        case kMethod:
            if (c != ' ') {
                m_method += c;
                // Longer than "POST": neither of the two methods.
                return m_method.size() > 4;
            }
            if (m_method == "POST") {
                m_isPost = true;
            } else if (m_method != "GET") {
                // Any other method closes the connection with no answer at all.
                return true;
            }
            m_state = kTarget;
            return false;
        case kTarget:
            if (c == ' ') {
                m_state = kVersion;
            } else if (c == '\r' || c == '\n') {
                fail("400 Bad Request");
            } else {
                m_target += c;
            }
            return false;
        case kVersion:
            if (c == '\n') {
                // Only LF ends the line; a CR before it is removed, and the version text is never
                // checked.
                if (!m_version.empty() && m_version.back() == '\r') m_version.pop_back();
                m_state = kHeaders;
            } else {
                m_version += c;
            }
            return false;
        case kHeaders:
            if (c != '\n') {
                if (m_line.size() >= kMaxHeaderLine) {
                    fail("431 Request Header Fields Too Large");
                    return false;
                }
                m_line += c;
                return false;
            }
            // An empty line, with or without CR, ends the headers.
            if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
            if (m_line.empty()) return headersDone();
            return endHeaderLine();
        case kBody:  // taken by onReceive
            return false;
    }
    return false;
}

bool CHttpActor::endHeaderLine() {
    const size_t colon = m_line.find(':');
    // A line without a name or a colon, or one continuing the last header.
    if (colon == std::string::npos || colon == 0 || isBlank(m_line[0])) {
        fail("400 Bad Request");
        return false;
    }
    if (m_headers.size() >= kMaxHeaderCount) {
        fail("431 Request Header Fields Too Large");
        return false;
    }
    // Names are stored in lower case, so every lookup uses lower-case keys whatever case the
    // client sent.
    m_headerName = lowered(m_line.substr(0, colon));
    std::string value = trimmed(m_line, colon + 1);
    m_line.clear();
    // emplace keeps the first value of a repeated header, so for other names a repeat is ignored.
    auto [it, added] = m_headers.emplace(m_headerName, value);
    // Two different lengths, hosts or origins leave the request ambiguous.
    if (!added && it->second != value &&
        (m_headerName == "content-length" || m_headerName == "host" || m_headerName == "origin"))
        fail("400 Bad Request");
    return false;
}

bool CHttpActor::headersDone() {
    m_line.clear();
    if (m_headers.count("transfer-encoding")) {
        fail("501 Not Implemented");
        return false;
    }
    auto length = m_headers.find("content-length");
    if (length != m_headers.end()) {
        const std::string& text = length->second;
        // At most 12 digits keeps the number well inside stoull's range, so the conversion cannot
        // throw; signs, inner spaces or an empty value fail instead.
        if (text.empty() || text.size() > 12 ||
            text.find_first_not_of("0123456789") != std::string::npos) {
            fail("400 Bad Request");
            return false;
        }
        m_contentLength = std::stoull(text);
        if (m_contentLength > kMaxBody) {
            fail("413 Payload Too Large");
            return false;
        }
    }
    // Without Content-Length, or with 0, the request is complete at the blank line; a GET with a
    // body is read like a POST.
    if (m_contentLength > 0) {
        m_body.reserve(static_cast<size_t>(m_contentLength));
        m_state = kBody;
    } else {
        complete();
    }
    return false;
}

void CHttpActor::complete() {
    const uint16_t port = serverPort();
    auto host = m_headers.find("host");
    auto origin = m_headers.find("origin");
    // A request without Host is refused as well; Origin is checked only when present.
    if (host == m_headers.end() || !hostAllowed(host->second, port) ||
        (origin != m_headers.end() && !originAllowed(origin->second, port))) {
        fail("403 Forbidden");
        return;
    }
    const std::string target = std::move(m_target);
    const std::string body = std::move(m_body);
    const bool post = m_isPost;
    // The answer may look at the headers; the parser starts over after it.
    if (post)
        onPost(target, body);
    else
        onGet(target);
    reset();
}

void CHttpActor::fail(const char* status) {
    // Only the first error of a connection is answered.
    if (m_closing) return;
    respond(status, "", 0, false);
    reset();
}

void CHttpActor::respondOk(const char* body, size_t length) {
    respond("200 OK", body, length, true);
}

void CHttpActor::respond(const char* status, const char* body, size_t length, bool keepAlive) {
    respond(status, body, length, keepAlive, {});
}

void CHttpActor::respond(const char* status, const char* body, size_t length, bool keepAlive,
                         const std::map<std::string, std::string>& extraHeaders) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Fixed English names and UTC from gmtime_r keep the Date format free of locale and time zone.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::string extra;
    for (const auto& [name, value] : extraHeaders) extra += name + ": " + value + "\r\n";
    // The answers are plain text, never a page: a variable's value must not
    // run as script in a browser that shows it.
    char head[512];
    const int n = std::snprintf(
        head, sizeof head,
        "HTTP/1.1 %s\r\nDate: %s, %02d %s %d %02d:%02d:%02d GMT\r\nConnection: %s\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n"
        "Content-Length: %zu\r\n",
        status, kDays[utc.tm_wday], utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900,
        utc.tm_hour, utc.tm_min, utc.tm_sec, keepAlive ? "Keep-Alive" : "close", length);
    // snprintf returns the length it wanted, so a too-long status is cut to the 511 bytes actually
    // written; a negative result leaves the block empty.
    std::string block(head, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof head - 1) : 0);
    block += extra;
    block += "\r\n";
    block.append(body, length);
    queue(std::move(block));
    // Reading stops at once; shouldClose waits until the queue has drained.
    if (!keepAlive) m_closing = true;
}

}  // namespace vantrel
