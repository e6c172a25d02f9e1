#pragma once

// A client for the debug server tests: a real TCP connection on loopback,
// driven from the thread that polls the server, so no thread is needed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "debugserver/server_socket.h"

namespace vantrel::test {

// What a connection read before the server closed it or the time ran out.
struct Received {
    std::string bytes;
    bool closed = false;
};

class LoopbackClient {
  public:
    // Connects to `port` on 127.0.0.1 (or ::1); fd() is -1 on failure.
    explicit LoopbackClient(uint16_t port, int family = AF_INET) {
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int result = -1;
        if (family == AF_INET) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            result = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(port);
            a.sin6_addr = in6addr_loopback;
            result = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        if (result != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackClient() {
        if (m_fd >= 0) ::close(m_fd);
    }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    int fd() const { return m_fd; }
    bool send(const std::string& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Polls the server and reads until the server closes the connection, at
    // least `until` bytes arrived, or `limitMs` passed.
    Received receive(CServerSocket& server, size_t until = SIZE_MAX, int limitMs = 3000) {
        Received r;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        char buffer[8192];
        while (std::chrono::steady_clock::now() < end && r.bytes.size() < until) {
            server.poll();
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) {
                r.closed = true;
                break;
            }
            if (n > 0) r.bytes.append(buffer, static_cast<size_t>(n));
            if (n < 0) usleep(500);
        }
        return r;
    }

  private:
    int m_fd = -1;
};

// The body of an HTTP response (what follows the empty line).
inline std::string bodyOf(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

inline std::string statusOf(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

}  // namespace vantrel::test
