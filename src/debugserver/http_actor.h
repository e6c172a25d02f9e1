#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "debugserver/actor.h"

namespace vantrel {

// An HTTP/1.1 connection: parses requests byte by byte as they arrive, in
// pieces of any size, and hands each complete one to onGet or onPost; the
// parser then starts over for the next request on the same connection.
//
// Only GET and POST are served; any other method closes the connection
// without an answer. The server is meant for tools on this machine, so a
// request is refused with "403 Forbidden" unless its Host names the loopback
// interface (localhost, 127.0.0.1 or [::1], with this server's port if one is
// given), which stops a web page from reaching it through a name that
// resolves to 127.0.0.1, and unless its Origin, when it has one, is this
// server itself, so that a page in the player's browser cannot post to it.
// Oversized request lines, headers and bodies are answered with an error
// status and the connection is closed.
class CHttpActor : public CActor {
  public:
    // Parser states.
    enum State : int {
        kStart = 0,
        kMethod = 1,
        kTarget = 2,
        kVersion = 3,
        kHeaders = 4,
        kBody = 5,
    };

    static constexpr size_t kMaxRequestLine = 8192;  // method, target and version
    static constexpr size_t kMaxHeaderLine = 8192;
    static constexpr size_t kMaxHeaderCount = 100;
    static constexpr size_t kMaxBody = 1u << 20;

    // `port` is the server's port, which Host and Origin must name; 0 reads
    // it from the socket.
    CHttpActor(int socket, std::string peer, uint16_t port = 0);

    bool onReceive(const char* bytes, size_t length) override;
    // After an answer with "Connection: close" has been sent.
    bool shouldClose() const override;

    // "200 OK", keep-alive.
    virtual void respondOk(const char* body, size_t length);
    // Queues the status line, the Date, Connection, Content-Type and
    // Content-Length headers, the extra headers and the body.
    virtual void respond(const char* status, const char* body, size_t length, bool keepAlive,
                         const std::map<std::string, std::string>& extraHeaders);
    virtual void respond(const char* status, const char* body, size_t length, bool keepAlive);
    virtual void onGet(const std::string& target) = 0;
    virtual void onPost(const std::string& target, const std::string& body) = 0;

    // Whether a Host or Origin header value may reach a server on `port`.
    static bool hostAllowed(const std::string& host, uint16_t port);
    static bool originAllowed(const std::string& origin, uint16_t port);

  protected:
    // Headers of the request being handled, by lower-case name.
    const std::map<std::string, std::string>& headers() const { return m_headers; }
    const std::string& method() const { return m_method; }

  private:
    // One byte; true closes the connection at once.
    bool take(char c);
    bool endHeaderLine();
    bool headersDone();
    void complete();
    // Answers with an error status and closes after sending it.
    void fail(const char* status);
    void reset();
    uint16_t serverPort();

    int m_state = kStart;
    std::string m_method;
    bool m_isPost = false;
    std::string m_target;
    std::string m_version;
    std::string m_line;  // header line being read
    std::string m_headerName;
    std::map<std::string, std::string> m_headers;
    size_t m_requestLine = 0;
    uint64_t m_contentLength = 0;
    uint64_t m_bodyReceived = 0;
    std::string m_body;
    uint16_t m_port;
    // A "close" answer is queued: nothing more is read.
    bool m_closing = false;
};

}  // namespace vantrel
