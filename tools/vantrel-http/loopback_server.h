#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "test_certificates.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vantrel::loopback {

// One accepted connection, handed to the server's handler on a thread of its
// own. Every wait gives up when the server stops, so no handler outlives it.
class CLoopbackConnection {
  public:
    CLoopbackConnection(int socket, SSL* ssl, const std::atomic<bool>& stopping);
    ~CLoopbackConnection();

    // Reads one request: the header up to the empty line and a body of its
    // Content-Length. False when the client closed first or after `waitMs`.
    bool readRequest(std::string& request, int waitMs = 5000);
    // Sends all bytes (false when the client went away).
    bool send(std::string_view bytes);
    // Sends the bytes one at a time with a pause between them.
    bool sendTrickled(std::string_view bytes, int pauseMs);
    // Waits until the client closes or the server stops (at most `waitMs`).
    void waitForClose(int waitMs = 10000);
    void close();
    // Ends the connection with a reset instead of an orderly close.
    void reset();
    bool stopping() const { return m_stopping; }

  private:
    int readSome(char* buffer, size_t size, int waitMs);

    int m_socket;
    SSL* m_ssl;
    const std::atomic<bool>& m_stopping;
    std::string m_buffered;
};

// A small HTTP server on 127.0.0.1 with an ephemeral port whose behaviour is
// whatever its handler does with each connection (plain or TLS).
class CLoopbackServer {
  public:
    using Handler = std::function<void(CLoopbackConnection&)>;

    explicit CLoopbackServer(Handler handler, const CKeyPair* tls = nullptr);
    ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    uint16_t port() const { return m_port; }
    int accepted() const { return m_accepted; }
    std::string url(const std::string& path = "/") const;

  private:
    void acceptLoop();

    Handler m_handler;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::list<std::thread> m_workers;
};

}  // namespace vantrel::loopback
