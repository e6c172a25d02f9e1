#pragma once

#include <cstddef>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vantrel {

// One TLS client connection over a connected non-blocking socket. The peer's
// certificate is verified against the CA file given (or the system store) and
// must name the host (a DNS name or an IP address).
class CTlsSession {
  public:
    enum class Io { kDone, kWantRead, kWantWrite, kClosed, kFailed };

    CTlsSession() = default;
    ~CTlsSession();
    CTlsSession(const CTlsSession&) = delete;
    CTlsSession& operator=(const CTlsSession&) = delete;

    // Prepares the session on `fd`. Returns 0 or an error code.
    int begin(int fd, const std::string& host, const std::string& caFile);
    bool handshakeDone() const { return m_handshakeDone; }

    // Steps the handshake. On kFailed `errorCode` tells why (untrusted chain,
    // host mismatch or another handshake failure).
    Io handshake(int& errorCode);
    // Read and write as much as possible without waiting. kClosed from read
    // means the peer ended the connection (cleanly or not).
    Io read(char* buffer, size_t size, size_t& got);
    Io write(const char* data, size_t size, size_t& put);

    // Sends the closing alert when it can and frees the session.
    void end();

  private:
    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    bool m_handshakeDone = false;
};

}  // namespace vantrel
