#include "loopback_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace vantrel::loopback {

namespace {

// Length of each poll and send wait, so a stop is noticed within about 20 ms. It is also set as
// every client socket's send time-out.
constexpr int kSliceMs = 20;

// Milliseconds of the monotonic clock, so deadlines do not jump when the wall clock is changed.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Takes ownership of the socket and of the SSL object, which is null for plain TCP. Both are
// released by close() in the destructor.
CLoopbackConnection::CLoopbackConnection(int socket, SSL* ssl, const std::atomic<bool>& stopping)
    : m_socket(socket), m_ssl(ssl), m_stopping(stopping) {}

CLoopbackConnection::~CLoopbackConnection() {
    close();
}

// Orderly end: for TLS, SSL_shutdown sends the close alert before the socket is shut down both
// ways and closed. Each handle is set to its empty value, so a second call, such as the
// destructor's after an explicit close, does nothing.
void CLoopbackConnection::close() {
    if (m_ssl != nullptr) {
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_socket = -1;
    }
}

// No TLS close alert is sent. The zero-second SO_LINGER makes close() drop unsent data and send a
// TCP reset, so the peer sees the connection reset rather than closed.
void CLoopbackConnection::reset() {
    if (m_ssl != nullptr) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_socket >= 0) {
        linger abort{1, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        ::close(m_socket);
        m_socket = -1;
    }
}

// Returns the byte count, 0 when the client closed, -1 on time-out or stop.
int CLoopbackConnection::readSome(char* buffer, size_t size, int waitMs) {
    if (m_socket < 0) return 0;
    int64_t deadline = nowMs() + waitMs;
    while (!m_stopping && nowMs() < deadline) {
        // Bytes already decrypted and held inside the SSL object do not make the socket readable,
        // so poll is skipped while SSL_pending reports some. Otherwise a one-slice wait repeats
        // until data arrives, the deadline passes or the server stops.
        if (m_ssl == nullptr || SSL_pending(m_ssl) == 0) {
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, kSliceMs) <= 0) continue;
        }
        if (m_ssl != nullptr) {
            size_t got = 0;
            if (SSL_read_ex(m_ssl, buffer, size, &got) == 1) return static_cast<int>(got);
            // Want-read or want-write means the TLS record is not complete yet, so the loop polls
            // again. Any other error is reported as a close.
            int error = SSL_get_error(m_ssl, 0);
            ERR_clear_error();
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
            return 0;
        }
        ssize_t got = ::recv(m_socket, buffer, size, 0);
        // A recv error other than an interrupted or empty wait also counts as a close and returns
        // 0.
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return got < 0 ? 0 : static_cast<int>(got);
    }
    return -1;
}

bool CLoopbackConnection::readRequest(std::string& request, int waitMs) {
    char buffer[4096];
    size_t end;
    // Worked example: if the empty line starts at offset 96 (end = 96) and the header says
    // Content-Length: 10, the request is the first 96 + 4 + 10 = 110 buffered bytes. Anything
    // after them stays in m_buffered for the next call.
    while ((end = m_buffered.find("\r\n\r\n")) == std::string::npos) {
        int got = readSome(buffer, sizeof(buffer), waitMs);
        if (got <= 0) return false;
        m_buffered.append(buffer, static_cast<size_t>(got));
    }
    size_t length = 0;
    std::string header = m_buffered.substr(0, end + 4);
    // Only these two spellings are looked for. Both prefixes are 16 characters, which is the
    // offset used to reach the number. Without either, the body length stays 0.
    for (const char* name : {"Content-Length: ", "content-length: "}) {
        size_t at = header.find(name);
        if (at != std::string::npos) length = std::strtoul(header.c_str() + at + 16, nullptr, 10);
    }
    while (m_buffered.size() < end + 4 + length) {
        int got = readSome(buffer, sizeof(buffer), waitMs);
        if (got <= 0) return false;
        m_buffered.append(buffer, static_cast<size_t>(got));
    }
    request = m_buffered.substr(0, end + 4 + length);
    m_buffered.erase(0, end + 4 + length);
    return true;
}

bool CLoopbackConnection::send(std::string_view bytes) {
    // Loops until every byte is gone, dropping what each write accepted. A failure or a stop
    // returns false, possibly after part of the bytes went out.
    while (!bytes.empty()) {
        if (m_stopping || m_socket < 0) return false;
        if (m_ssl != nullptr) {
            size_t put = 0;
            if (SSL_write_ex(m_ssl, bytes.data(), bytes.size(), &put) != 1) {
                int error = SSL_get_error(m_ssl, 0);
                ERR_clear_error();
                if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) continue;
                return false;
            }
            bytes.remove_prefix(put);
            continue;
        }
        // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE. The 20 ms SO_SNDTIMEO
        // set on accept makes a blocked send return EAGAIN, so the stop flag is checked again.
        ssize_t put = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (put < 0) {
            // A send that waited its slice in vain is tried again unless stopping.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

// One send per byte, each followed by a pause, so 10 bytes at 50 ms take at least 500 ms. Stops at
// the first failed send.
bool CLoopbackConnection::sendTrickled(std::string_view bytes, int pauseMs) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!send(bytes.substr(i, 1))) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// Reads and discards data until readSome reports a close, a time-out or a stop. Each read gets
// only the time left to the shared deadline.
void CLoopbackConnection::waitForClose(int waitMs) {
    char buffer[4096];
    int64_t deadline = nowMs() + waitMs;
    while (nowMs() < deadline) {
        int got = readSome(buffer, sizeof(buffer), static_cast<int>(deadline - nowMs()));
        if (got <= 0) return;
    }
}

CLoopbackServer::CLoopbackServer(Handler handler, const CKeyPair* tls)
    : m_handler(std::move(handler)) {
    // Ignored for the whole process, so a write to a closed socket fails with an error instead of
    // ending the program.
    signal(SIGPIPE, SIG_IGN);
    if (tls != nullptr) {
        m_context = SSL_CTX_new(TLS_server_method());
        BIO* keyBio = BIO_new_mem_buf(tls->keyPem.data(), static_cast<int>(tls->keyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        BIO_free(keyBio);
        BIO* certBio = BIO_new_mem_buf(tls->certificatePem.data(),
                                       static_cast<int>(tls->certificatePem.size()));
        X509* certificate = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        BIO_free(certBio);
        // Unreadable PEM text, or a key or certificate the context refuses, aborts construction
        // with an exception.
        if (key == nullptr || certificate == nullptr ||
            SSL_CTX_use_certificate(m_context, certificate) != 1 ||
            SSL_CTX_use_PrivateKey(m_context, key) != 1) {
            throw std::runtime_error("loopback server: bad certificate");
        }
        // SSL_CTX_use_certificate and SSL_CTX_use_PrivateKey take their own references, so the
        // local ones are released here.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads back which one was bound.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 64) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("loopback server: cannot listen");
    }
    m_port = ntohs(address.sin_port);
    // Started last, after m_port and m_context are final, because the accept loop and its workers
    // read them.
    m_thread = std::thread([this] { acceptLoop(); });
}

// The accept thread is joined before the workers, so no worker can be added to m_workers while the
// list is walked without the mutex. Workers end because every connection wait checks m_stopping.
CLoopbackServer::~CLoopbackServer() {
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
    for (std::thread& worker : m_workers) worker.join();
    ::close(m_listener);
    if (m_context != nullptr) SSL_CTX_free(m_context);
}

std::string CLoopbackServer::url(const std::string& path) const {
    return std::string(m_context ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) +
           path;
}

void CLoopbackServer::acceptLoop() {
    while (!m_stopping) {
        pollfd entry{m_listener, POLLIN, 0};
        // Polling in slices lets the loop see m_stopping within 20 ms instead of blocking in
        // accept.
        if (poll(&entry, 1, kSliceMs) <= 0) continue;
        int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Counted before the TLS handshake, so refused handshakes are included.
        ++m_accepted;
        int one = 1;
        // Turns off Nagle's algorithm, so single trickled bytes are sent at once rather than
        // batched.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // Sends wait in slices so that a stopping server never hangs on a
        // client that does not read.
        timeval slice{0, kSliceMs * 1000};
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof(slice));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back([this, client] {
            SSL* ssl = nullptr;
            if (m_context != nullptr) {
                // A 5-second receive time-out bounds the blocking SSL_accept handshake against a
                // silent client.
                timeval wait{5, 0};
                setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
                ssl = SSL_new(m_context);
                SSL_set_fd(ssl, client);
                if (SSL_accept(ssl) != 1) {
                    // The client refused the certificate (or went away).
                    ERR_clear_error();
                    SSL_free(ssl);
                    ::close(client);
                    return;
                }
            }
            // The connection is destroyed when the handler returns, which closes the socket.
            CLoopbackConnection connection(client, ssl, m_stopping);
            m_handler(connection);
        });
    }
}

}  // namespace vantrel::loopback
