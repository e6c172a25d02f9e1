/*
 * Listens for connections on the loopback addresses, IPv4 always and IPv6 when it can, and drives
 * every connection from poll without blocking. poll starts the listeners if needed, drops actors
 * that ask to close, polls listeners and actors with a zero timeout, accepts new connections
 * through the factory, feeds received bytes to each actor and sends what it queued. A failing
 * setup step is recorded in m_errorStep and m_error; fail also stops the server.
 */
#include "debugserver/server_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel {

CServerSocket::CServerSocket(std::unique_ptr<CActorFactory> factory, uint16_t port)
    : m_factory(std::move(factory)), m_port(port), m_anyPort(port == 0) {}

CServerSocket::~CServerSocket() {
    stop();
}

void CServerSocket::stop() {
    // Destroying the actors closes their sockets; a server created with port 0 forgets the chosen
    // port, so a restart picks a new one.
    m_actors.clear();
    for (int s : m_listeners) ::close(s);
    m_listeners.clear();
    if (m_anyPort) m_port = 0;
}

void CServerSocket::fail(Step step, int error) {
    m_errorStep = step;
    m_error = error;
    stop();
}

int CServerSocket::listenOn(int family) {
    const int s = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        m_errorStep = kCreate;
        m_error = errno;
        return -1;
    }
    const int on = 1;
    // A disabled linger leaves close with its default behaviour; SO_REUSEADDR lets a restart bind
    // a port whose old connections are still in TIME_WAIT.
    const linger off{0, 0};
    bool options = setsockopt(s, SOL_SOCKET, SO_LINGER, &off, sizeof off) == 0 &&
                   setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                   setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    // IPV6_V6ONLY keeps the IPv6 socket from also claiming the IPv4 port, which the IPv4 listener
    // already holds.
    if (family == AF_INET6)
        options = options && setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0;
    if (!options) {
        m_errorStep = kOptions;
        m_error = errno;
        ::close(s);
        return -1;
    }
    int result;
    if (family == AF_INET) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        // Only loopback addresses are bound, so other machines cannot connect.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(m_port);
        address.sin6_addr = in6addr_loopback;
        result = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (result != 0) {
        m_errorStep = kBind;
        m_error = errno;
        ::close(s);
        return -1;
    }
    if (::listen(s, kBacklog) != 0) {
        m_errorStep = kListen;
        m_error = errno;
        ::close(s);
        return -1;
    }
    return s;
}

bool CServerSocket::start() {
    // IPv4 first: with port 0 it chooses the port that IPv6 then shares.
    const int v4 = listenOn(AF_INET);
    if (v4 < 0) return false;
    m_listeners.push_back(v4);
    // The port the kernel chose is kept, so the IPv6 listener binds the same one.
    if (m_port == 0) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (getsockname(v4, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            fail(kBind, errno);
            return false;
        }
        m_port = ntohs(address.sin_port);
    }
    // A machine without IPv6 (or with ::1 taken) is served on IPv4 alone.
    const int step = m_errorStep, error = m_error;
    const int v6 = listenOn(AF_INET6);
    if (v6 >= 0)
        m_listeners.push_back(v6);
    else
        m_errorStep = step, m_error = error;
    return true;
}

void CServerSocket::accept(int listener) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int s = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &size,
                            SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return;  // the peer gave up in between, or nothing is there
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // An address of any other family leaves the peer text empty.
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text,
                  sizeof text);
    std::unique_ptr<CActor> actor = m_factory->create(s, text);
    if (!actor) {
        ::close(s);
        return;
    }
    // Actors are keyed by their socket, which is how poll results find them again.
    m_actors[s] = std::move(actor);
}

void CServerSocket::poll() {
    if (!listening() && !start()) return;

    // Closing first frees places for this round's accepts and keeps finished actors out of the
    // poll set.
    for (auto it = m_actors.begin(); it != m_actors.end();)
        it = it->second->shouldClose() ? m_actors.erase(it) : std::next(it);

    // While all places are taken, new connections wait in the backlog.
    std::vector<pollfd> fds;
    fds.reserve(kMaxSockets);
    // Listeners count toward kMaxSockets too; actors past the limit are not polled this round.
    const bool accepting = m_listeners.size() + m_actors.size() < kMaxSockets;
    if (accepting)
        for (int s : m_listeners) fds.push_back({s, POLLIN, 0});
    const size_t firstActor = fds.size();
    for (const auto& [s, actor] : m_actors) {
        if (fds.size() >= kMaxSockets) break;
        // POLLOUT only while something is queued; otherwise an idle writable socket would make
        // every poll report ready.
        fds.push_back({s, static_cast<short>(POLLIN | (actor->hasQueued() ? POLLOUT : 0)), 0});
    }
    // A zero timeout reports only what is ready now.
    const int ready = ::poll(fds.data(), fds.size(), 0);
    if (ready < 0) {
        if (errno != EINTR) fail(kPoll, errno);
        return;
    }
    if (ready == 0) return;

    for (size_t i = 0; i < firstActor; ++i)
        if (fds[i].revents & POLLIN) accept(fds[i].fd);

    char buffer[CActor::kReceiveBuffer];
    for (size_t i = firstActor; i < fds.size(); ++i) {
        const short events = fds[i].revents;
        if (events == 0) continue;
        auto it = m_actors.find(fds[i].fd);
        if (it == m_actors.end()) continue;
        CActor& actor = *it->second;
        bool close = false;
        if (events & (POLLIN | POLLHUP | POLLERR)) {
            // POLLHUP and POLLERR are read as well, so the end of the stream or the error shows up
            // as the result of recv.
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer - 1, 0);
            // 0 is an orderly end by the peer; EAGAIN, EWOULDBLOCK and EINTR keep the connection
            // for the next round.
            if (n == 0)
                close = true;
            else if (n < 0)
                close = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            else
                close = actor.onReceive(buffer, static_cast<size_t>(n));
        }
        // What the answer queued goes out at once when the socket takes it.
        if (!close && actor.hasQueued()) close = actor.sendQueued();
        // Erasing destroys the actor, whose destructor closes the socket.
        if (close) m_actors.erase(it);
    }
}

}  // namespace vantrel
