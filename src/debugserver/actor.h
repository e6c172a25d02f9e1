#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace vantrel {

// One accepted TCP connection of the debug server: the socket (closed with
// the actor), the peer's address text and a queue of byte blocks to send.
// The server reads what arrives into onReceive and sends the queue whenever
// the socket can take more.
class CActor {
  public:
    // Receive buffer size of one read.
    static constexpr size_t kReceiveBuffer = 4096;
    // A peer that asks faster than it reads loses its connection once this
    // much is waiting to be sent.
    static constexpr size_t kMaxQueuedBytes = 64u << 20;

    CActor(int socket, std::string peer);
    virtual ~CActor();
    CActor(const CActor&) = delete;
    CActor& operator=(const CActor&) = delete;

    // Bytes arrived; true closes the connection. The base keeps it open.
    virtual bool onReceive(const char* bytes, size_t length);
    // Asked before every poll; true closes the connection. The base closes
    // only a connection whose send queue overflowed.
    virtual bool shouldClose() const { return m_overflow; }

    int socket() const { return m_socket; }
    const std::string& peer() const { return m_peer; }
    bool hasQueued() const { return !m_queue.empty(); }
    size_t queuedBytes() const { return m_queuedBytes; }

    // Adds a block to the send queue.
    void queue(std::string block);
    // Sends what the socket takes now; true when the connection failed.
    bool sendQueued();

  private:
    int m_socket;
    std::string m_peer;
    std::deque<std::string> m_queue;
    size_t m_sent = 0;  // of the first block
    size_t m_queuedBytes = 0;
    bool m_overflow = false;
};

// Makes the actor of each accepted connection.
class CActorFactory {
  public:
    virtual ~CActorFactory() = default;
    virtual std::unique_ptr<CActor> create(int socket, const std::string& peer) = 0;
};

}  // namespace vantrel
