#pragma once

#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace vantrel {

// A channel between two processes on named shared memory and two named
// semaphores that stand for the "server" and "client" events: the client
// writes a message, posts "_server" and awaits the reply; the server reads
// it, writes its reply in place and posts "_client". A message in the
// shared memory is a 32-bit little-endian length and that many bytes.
//
// The debugger is the server and creates the channel (created with a size);
// the engine is the client and opens it (created with size 0), so the
// debugger must be running first. Neither side ever blocks in poll.
class CProcessCommunication {
  public:
    // Messages waiting while a reply is awaited, at most (bytes); further
    // ones are dropped until the debugger catches up.
    static constexpr size_t kMaxQueuedBytes = 16u << 20;

    // Server role with `size` > 0 (size of the shared memory), client role
    // with 0. The names are "/" + base + "_map", "_server" and "_client".
    CProcessCommunication(const std::string& baseName, size_t size);
    virtual ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    bool valid() const { return m_valid; }
    bool isServer() const { return m_server; }
    bool awaitingReply() const { return m_awaiting; }
    // Bytes one message may hold.
    size_t capacity() const { return m_size > 4 ? m_size - 4 : 0; }
    size_t queuedMessages() const { return m_queue.size(); }

    // Client: sends a message, or queues it while a reply is awaited. True
    // on failure (invalid channel, server role, longer than capacity()).
    bool send(const void* bytes, size_t length);
    // Client: sends the first queued message when no reply is awaited, and
    // takes a reply that has come. Server: answers a request that has come.
    void poll();
    // Client: waits at most `milliseconds` in all until every queued message
    // has been sent and answered (used once, when the program ends).
    void flush(int milliseconds);
    // Server: waits at most `milliseconds` for a request and answers it;
    // true when one was answered.
    bool serve(int milliseconds);

  protected:
    // Server: a request; the reply is written over it (`length` in/out, at
    // most capacity()). The base answers with the request itself.
    virtual void onRequest(uint8_t* bytes, size_t& length);
    // Client: a reply arrived.
    virtual void onReply(const uint8_t* bytes, size_t length);

  private:
    void writeLength(size_t length);
    // The length in the shared memory, cut to what it can hold.
    size_t storedLength() const;
    void answer();
    void takeReply();

    bool m_server;
    std::string m_mapName, m_serverName, m_clientName;
    size_t m_size = 0;
    uint8_t* m_view = nullptr;
    sem_t* m_serverEvent = SEM_FAILED;
    sem_t* m_clientEvent = SEM_FAILED;
    bool m_valid = false;
    bool m_awaiting = false;
    std::deque<std::string> m_queue;
    size_t m_queuedBytes = 0;
};

}  // namespace vantrel
