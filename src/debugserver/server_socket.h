#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "debugserver/actor.h"

namespace vantrel {

// The debug server's listening sockets and connections, polled once per
// frame on the main thread. It listens on the loopback interface only
// (127.0.0.1 and, where the machine has IPv6, ::1), never on the machine's
// other addresses. Every socket is non-blocking and the poll never waits, so
// a slow or silent peer cannot hold up a frame.
class CServerSocket {
  public:
    // The steps that can fail, kept as the last error step.
    enum Step : int {
        kNoError = 0,
        kCreate,
        kOptions,
        kBind,
        kListen,
        kPoll,
    };
    // Sockets the poll watches at most, listening sockets included.
    static constexpr size_t kMaxSockets = 64;
    static constexpr int kBacklog = 128;

    // `port` 0 takes a free port (for tests); port() tells which.
    CServerSocket(std::unique_ptr<CActorFactory> factory, uint16_t port);
    ~CServerSocket();
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // Starts listening if it does not yet; accepts, reads and sends what is
    // ready now. Failures close the connection concerned, or the whole
    // server (which tries again at the next poll).
    void poll();

    bool listening() const { return !m_listeners.empty(); }
    uint16_t port() const { return m_port; }
    size_t connections() const { return m_actors.size(); }
    int lastErrorStep() const { return m_errorStep; }
    int lastError() const { return m_error; }

  private:
    bool start();
    void stop();
    void fail(Step step, int error);
    // Opens a listening socket on the loopback address of `family`; -1 on failure.
    int listenOn(int family);
    void accept(int listener);

    std::unique_ptr<CActorFactory> m_factory;
    uint16_t m_port;
    bool m_anyPort;
    std::vector<int> m_listeners;
    std::map<int, std::unique_ptr<CActor>> m_actors;
    int m_errorStep = kNoError;
    int m_error = 0;
};

}  // namespace vantrel
