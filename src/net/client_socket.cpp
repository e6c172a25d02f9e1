/*
 * Drives one IPv4 TCP connection, optionally wrapped in a TLS session, from connect through queued
 * sending to receiving. flush() opens and connects the socket on first use, then runs a small
 * state machine: wait for the connect to finish, run the TLS handshake, then drain m_queue front
 * to back, with m_sentOfFirst counting the bytes already sent from the front buffer. receive()
 * reads into a caller buffer using a read size that grows as large reads fill it. Both share the
 * time-out, stall ticks and cancel flag, and every failure goes through fail(), which records the
 * codes and closes the socket. Sockets closed with a delay wait in m_delayedClose until the next
 * openSocket() or the destructor.
 */
#include "net/client_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "net/net_errors.h"

namespace vantrel {

namespace {

// Sentinel deadline meaning no time-out; waits then run one slice after another with no end.
constexpr int64_t kNoDeadline = INT64_MAX;
// Waits are cut into slices so that a cancel from another thread is seen.
constexpr int kWaitSliceMs = 20;

// Monotonic milliseconds from steady_clock, so changes to the wall clock never move deadlines or
// stall ticks.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes to a connection the peer has closed must fail with EPIPE, not stop
// the process: the first socket turns the signal off for good.
void ignoreBrokenPipe() {
    static std::once_flag once;
    // call_once runs the body once per process, even when sockets are created on several threads
    // at once.
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default action is replaced; a handler the program installed itself is left
        // alone.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            signal(SIGPIPE, SIG_IGN);
        }
    });
}

bool wouldBlock(int error) {
    // Both are tested because POSIX lets them be distinct values.
    return error == EAGAIN || error == EWOULDBLOCK;
}

// IPv4 address of `host`: a dotted address as it is, otherwise looked up.
bool resolve(const std::string& host, in_addr& address) {
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
    // An empty name fails without a lookup.
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    // hints ask for AF_INET only, so the first result holds a sockaddr_in; later results are
    // ignored.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

CClientSocket::CClientSocket(std::string host, uint16_t port)
    : m_host(std::move(host)), m_port(port) {
    ignoreBrokenPipe();
}

CClientSocket::~CClientSocket() {
    // Zeroing the delay first makes closeSocket() close the live socket now instead of parking it
    // in m_delayedClose.
    m_closeDelay = 0;
    closeSocket();
    // With all set, every parked socket is closed whatever its tick.
    closeExpiredDelayed(true);
}

void CClientSocket::setTimeout(int ms) {
    // Negative values become 0, which means no time-out.
    m_timeout = std::max(ms, 0);
}

void CClientSocket::setNonBlocking(bool on) {
    m_nonBlocking = on;
}

void CClientSocket::setEndpoint(std::string host, uint16_t port) {
    m_host = std::move(host);
    m_port = port;
}

bool CClientSocket::enqueue(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // A zero-size call queues nothing but still flushes, which moves a pending connect or send
    // forward.
    if (size > 0) m_queue.emplace_back(bytes, bytes + size);
    return flush();
}

size_t CClientSocket::queuedBytes() const {
    size_t total = 0;
    for (const auto& buffer : m_queue) total += buffer.size();
    // Bytes already sent from the front buffer are left out; buffers of 10 and 5 bytes with 4 sent
    // give 11.
    return total - m_sentOfFirst;
}

bool CClientSocket::fail(int code, int systemError) {
    m_errorCode = code;
    m_systemError = systemError;
    closeSocket();
    // Always true, so callers can write `return fail(...)` to report failure.
    return true;
}

void CClientSocket::closeExpiredDelayed(bool all) {
    int64_t now = nowMs();
    for (auto it = m_delayedClose.begin(); it != m_delayedClose.end();) {
        // Without all, only sockets whose tick has passed are closed; erase returns the next
        // iterator, so the walk stays valid.
        if (all || it->second <= now) {
            shutdown(it->first, SHUT_RDWR);
            close(it->first);
            it = m_delayedClose.erase(it);
        } else {
            ++it;
        }
    }
}

void CClientSocket::closeSocket() {
    // The TLS session is ended before its socket is shut down. The send queue is not touched here.
    if (m_session) {
        m_session->end();
        m_session.reset();
    }
    if (m_socket >= 0) {
        if (m_closeDelay > 0) {
            // Keyed by descriptor; the socket stays open until closeExpiredDelayed() finds its
            // tick has passed.
            m_delayedClose[m_socket] = nowMs() + m_closeDelay;
        } else {
            shutdown(m_socket, SHUT_RDWR);
            close(m_socket);
        }
        m_socket = -1;
    }
    m_state = kClosed;
    // Stall ticks start fresh for the next connection.
    m_sendStall = 0;
    m_receiveStall = 0;
}

bool CClientSocket::openSocket() {
    // Parked sockets whose delay is over are closed before a new descriptor is opened.
    if (m_closeDelay > 0) closeExpiredDelayed(false);
    // Always non-blocking; blocking mode is built from poll() slices in waitOrReturn() so the
    // time-out and cancel are honoured.
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) return fail(net_error::kSocketCreate, errno);
    // Close gracefully (no lingering reset) and send small requests at once.
    linger off{};
    setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &off, sizeof(off));
    int one = 1;
    setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // false means success, the same convention as fail().
    return false;
}

// Waits for `events` on the socket until the next slice or the deadline; in
// non-blocking mode asks the caller to return instead.
bool CClientSocket::waitOrReturn(short events, int64_t deadline, bool& returnNow) {
    // Non-blocking callers get returnNow and return at once; nothing is polled.
    returnNow = m_nonBlocking;
    if (returnNow) return false;
    // Without a deadline each poll waits one slice; with one, the time left is clamped to 0..20
    // ms, so 7 ms left polls 7 ms and a passed deadline polls 0, leaving the caller's check to
    // report the time-out.
    int64_t left = deadline == kNoDeadline ? kWaitSliceMs : deadline - nowMs();
    pollfd entry{m_socket, events, 0};
    int result = poll(&entry, 1, static_cast<int>(std::clamp<int64_t>(left, 0, kWaitSliceMs)));
    // EINTR only ends the slice early; other poll errors fail the call.
    if (result < 0 && errno != EINTR) return fail(net_error::kSelectFailed, errno);
    return false;
}

bool CClientSocket::flush() {
    int64_t deadline = m_timeout > 0 ? nowMs() + m_timeout : kNoDeadline;

    // Connecting happens only when no socket is open; resolving first makes an unknown host fail
    // before any descriptor exists.
    if (m_socket < 0) {
        in_addr address{};
        if (!resolve(m_host, address)) return fail(net_error::kHostNotFound);
        // openSocket() returns true only after fail() has recorded the error.
        if (openSocket()) return true;
        if (m_cancel) return fail(net_error::kConnectTimeout);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(m_port);
        target.sin_addr = address;
        // A non-blocking connect normally reports EINPROGRESS; its result is read later through
        // SO_ERROR.
        if (connect(m_socket, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0 &&
            errno != EINPROGRESS && !wouldBlock(errno)) {
            return fail(net_error::kConnectFailed, errno);
        }
        m_state = kConnecting;
        // The TLS session is attached while the TCP connect is still in progress; its handshake
        // runs inside the loop below.
        if (m_tls) {
            m_session = std::make_unique<CTlsSession>();
            if (int error = m_session->begin(m_socket, m_host, m_caFile)) return fail(error);
        }
        // Non-blocking mode returns once the connect has started; the next flush() continues in
        // the loop.
        if (m_nonBlocking) return false;
    }

    // With an empty queue the loop is skipped, so a connect started here in blocking mode is not
    // waited for.
    while (!m_queue.empty()) {
        if (m_cancel || (m_timeout > 0 && nowMs() >= deadline)) {
            // The cancel flag is consumed so the next call starts clean.
            m_cancel = false;
            return fail(net_error::kSendTimeout);
        }
        // A non-blocking call never waits long enough to hit the deadline, so m_sendStall records
        // the first call without progress and the send fails once m_timeout ms pass across calls.
        if (m_nonBlocking && m_timeout > 0) {
            if (m_sendStall == 0) {
                m_sendStall = nowMs();
            } else if (nowMs() - m_sendStall >= m_timeout) {
                return fail(net_error::kSendStalled);
            }
        }
        bool returnNow = false;
        short waitFor = POLLOUT;

        if (m_state == kConnecting) {
            pollfd entry{m_socket, POLLOUT, 0};
            // A zero-timeout poll only checks whether the connect has finished; when it has not,
            // the code falls through to waitOrReturn() on POLLOUT.
            int ready = poll(&entry, 1, 0);
            if (ready < 0 && errno != EINTR) return fail(net_error::kSelectFailed, errno);
            if (ready > 0) {
                int pending = 0;
                socklen_t length = sizeof(pending);
                // SO_ERROR holds the result of the non-blocking connect.
                getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &length);
                if (pending != 0 && !wouldBlock(pending)) {
                    return fail(net_error::kConnectionError, pending);
                }
                m_state = kConnected;
                continue;
            }
        } else if (m_session && !m_session->handshakeDone()) {
            int error = 0;
            switch (m_session->handshake(error)) {
                case CTlsSession::Io::kDone:
                    m_sendStall = 0;
                    // A finished handshake counts as progress, so the deadline restarts for the
                    // sending that follows.
                    deadline = m_timeout > 0 ? nowMs() + m_timeout : kNoDeadline;
                    continue;
                case CTlsSession::Io::kWantRead:
                    // TLS may need to read from the peer before it can go on, so the wait is for
                    // readable.
                    waitFor = POLLIN;
                    break;
                case CTlsSession::Io::kWantWrite:
                    break;
                default:
                    return fail(error);
            }
        } else {
            std::vector<char>& first = m_queue.front();
            const char* data = first.data() + m_sentOfFirst;
            size_t left = first.size() - m_sentOfFirst;
            size_t sent = 0;
            bool blocked = false;
            if (m_session) {
                switch (m_session->write(data, left, sent)) {
                    case CTlsSession::Io::kDone:
                        break;
                    case CTlsSession::Io::kWantRead:
                        waitFor = POLLIN;
                        blocked = true;
                        break;
                    case CTlsSession::Io::kWantWrite:
                        blocked = true;
                        break;
                    default:
                        return fail(net_error::kSendFailed, errno);
                }
            } else {
                // MSG_NOSIGNAL keeps this call from raising SIGPIPE in addition to the
                // process-wide setting.
                ssize_t result = send(m_socket, data, left, MSG_NOSIGNAL);
                if (result < 0) {
                    if (!wouldBlock(errno) && errno != EINTR) {
                        return fail(net_error::kSendFailed, errno);
                    }
                    blocked = true;
                } else {
                    sent = static_cast<size_t>(result);
                }
            }
            // Progress restarts the deadline; a 100-byte front buffer sent as 60 then 40 bytes is
            // popped after the second send.
            if (sent > 0) {
                deadline = m_timeout > 0 ? nowMs() + m_timeout : kNoDeadline;
                m_sendStall = 0;
                m_receiveStall = 0;
                m_sentOfFirst += sent;
                if (m_sentOfFirst == first.size()) {
                    m_queue.pop_front();
                    m_sentOfFirst = 0;
                }
                continue;
            }
            // Nothing sent and not blocked: try again without waiting.
            if (!blocked) continue;
        }
        // true means poll itself failed and fail() has run.
        if (waitOrReturn(waitFor, deadline, returnNow)) return true;
        if (returnNow) return false;
    }
    return false;
}

bool CClientSocket::receive(std::vector<char>& out, size_t& size, size_t wanted) {
    size = 0;
    // Receiving needs a finished connect and, with TLS, a finished handshake; otherwise the call
    // fails and the socket is closed.
    if (m_state != kConnected || (m_session && !m_session->handshakeDone())) {
        return fail(net_error::kNotConnected);
    }
    int64_t deadline = m_timeout > 0 ? nowMs() + m_timeout : kNoDeadline;
    size_t total = 0;
    while (true) {
        if (m_cancel) return fail(net_error::kReceiveTimeout);
        if (m_timeout > 0) {
            int64_t now = nowMs();
            if (now >= deadline) return fail(net_error::kReceiveTimeout);
            // A non-blocking receive is never late by itself; what counts is
            // how long nothing has arrived.
            if (m_nonBlocking && m_receiveStall != 0 && now - m_receiveStall >= m_timeout) {
                return fail(net_error::kReceiveTimeout);
            }
        }
        // Read size is the current chunk, capped by what is still wanted: wanted 1000 with 600
        // read gives at most 400.
        size_t room = m_chunkSize;
        if (wanted > 0) room = std::min(room, wanted - total);
        // The buffer only grows, so a buffer reused across calls stops allocating once it is large
        // enough.
        if (out.size() < total + room) out.resize(total + room);
        size_t got = 0;
        bool closed = false;
        bool blocked = false;
        short waitFor = POLLIN;
        if (m_session) {
            switch (m_session->read(out.data() + total, room, got)) {
                case CTlsSession::Io::kDone:
                    break;
                case CTlsSession::Io::kWantRead:
                    blocked = true;
                    break;
                case CTlsSession::Io::kWantWrite:
                    blocked = true;
                    waitFor = POLLOUT;
                    break;
                case CTlsSession::Io::kClosed:
                    closed = true;
                    break;
                default:
                    return fail(net_error::kReceiveFailed, errno);
            }
        } else {
            ssize_t result = recv(m_socket, out.data() + total, room, 0);
            if (result == 0) {
                closed = true;
            } else if (result < 0) {
                if (!wouldBlock(errno) && errno != EINTR) {
                    return fail(net_error::kReceiveFailed, errno);
                }
                blocked = true;
            } else {
                got = static_cast<size_t>(result);
            }
        }
        if (closed) {
            // A peer close is not an error: the bytes read so far are reported and false is
            // returned, with connectionState() now kClosed.
            size = total;
            closeSocket();
            return false;
        }
        if (blocked) {
            size = total;
            // Non-blocking mode hands back what has arrived and starts the stall tick that the
            // time-out check above measures.
            if (m_nonBlocking) {
                m_errorCode = net_error::kWouldBlock;
                if (m_receiveStall == 0 && m_timeout > 0) m_receiveStall = nowMs();
                return false;
            }
            bool returnNow = false;
            if (waitOrReturn(waitFor, deadline, returnNow)) {
                // When poll fails, size is reported as 0 even if bytes were read earlier in this
                // call.
                size = 0;
                return true;
            }
            continue;
        }
        total += got;
        size = total;
        m_receiveStall = 0;
        // Reads that fill the chunk double it: 4095, 8190, 16380 and so on, capped at
        // kMaxReceiveChunk.
        if (got == m_chunkSize) m_chunkSize = std::min(m_chunkSize * 2, kMaxReceiveChunk);
        deadline = m_timeout > 0 ? nowMs() + m_timeout : kNoDeadline;
        // With wanted 0 the first successful read ends the call.
        if (wanted == 0 || total >= wanted) return false;
    }
}

}  // namespace vantrel
