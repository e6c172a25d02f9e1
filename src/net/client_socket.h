#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/tls_session.h"

namespace vantrel {

// A TCP client connection that can be driven from a frame loop. In
// non-blocking mode every call returns at once when the socket would block and
// is simply called again later; otherwise calls wait (up to the time-out, when
// one is set). With TLS switched on the connection is encrypted and the
// server's certificate is verified before any request byte is sent.
// Failing calls return true and leave a number in errorCode() (net_errors.h).
class CClientSocket {
  public:
    enum ConnectionState { kClosed = 0, kConnecting = 1, kConnected = 2 };

    // Largest read buffer the receive chunk size grows to.
    static constexpr size_t kMaxReceiveChunk = 256 * 1024;

    CClientSocket(std::string host, uint16_t port);
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Time-out in ms for connecting, sending and receiving (0 = none). A call
    // fails when it has made no progress for this long.
    void setTimeout(int ms);
    int timeout() const { return m_timeout; }
    void setNonBlocking(bool on);
    bool nonBlocking() const { return m_nonBlocking; }
    // With a delay, closed connections are kept open this many ms longer and
    // closed by a later connect or by the destructor.
    void setCloseDelay(int ms) { m_closeDelay = ms; }
    int closeDelay() const { return m_closeDelay; }
    size_t delayedCloseCount() const { return m_delayedClose.size(); }

    // Encrypts the connection with TLS. `caFile` names a PEM file of trusted
    // certificates; empty means the system store.
    void setTls(bool on) { m_tls = on; }
    bool tls() const { return m_tls; }
    void setCaFile(std::string caFile) { m_caFile = std::move(caFile); }

    // Copies the bytes to the end of the send queue and flushes.
    bool enqueue(const void* data, size_t size);
    // Connects when needed and sends what is queued. Also returns false when,
    // in non-blocking mode, it must be called again: queuedBytes() tells.
    bool flush();
    size_t queuedBytes() const;

    // Receives into the start of `buffer`, which grows as needed and is
    // reused between calls; `size` tells how many bytes arrived. With `wanted`
    // 0 the first piece that arrives is returned; otherwise reading goes on
    // until `wanted` bytes are there or the peer closes. In non-blocking mode,
    // when nothing is waiting, returns false with `size` 0 and errorCode()
    // 412. When the peer has closed, the socket is closed and
    // connectionState() is kClosed.
    bool receive(std::vector<char>& buffer, size_t& size, size_t wanted);

    void closeSocket();

    const std::string& host() const { return m_host; }
    uint16_t port() const { return m_port; }
    int errorCode() const { return m_errorCode; }
    int systemError() const { return m_systemError; }
    int connectionState() const { return m_state; }
    bool cancel() const { return m_cancel; }
    void setCancel(bool on) { m_cancel = on; }

  protected:
    // Points the socket at another server (the connection must be closed).
    void setEndpoint(std::string host, uint16_t port);
    // Records a failure and closes the socket; returns true (failed).
    bool fail(int code, int systemError = 0);
    void clearError() {
        m_errorCode = 0;
        m_systemError = 0;
    }

  private:
    bool openSocket();
    bool waitOrReturn(short events, int64_t deadline, bool& returnNow);
    void closeExpiredDelayed(bool all);

    std::string m_host;
    uint16_t m_port;
    int m_errorCode = 0;
    int m_systemError = 0;
    int m_timeout = 0;
    int m_closeDelay = 0;
    std::map<int, int64_t> m_delayedClose;  // socket -> tick at which to close it
    int m_socket = -1;
    int m_state = kClosed;
    std::atomic<bool> m_cancel{false};
    bool m_nonBlocking = false;
    int64_t m_sendStall = 0;     // tick of the first stalled non-blocking send
    int64_t m_receiveStall = 0;  // tick of the first empty non-blocking receive
    size_t m_sentOfFirst = 0;
    std::deque<std::vector<char>> m_queue;
    size_t m_chunkSize = 4095;

    bool m_tls = false;
    std::string m_caFile;
    std::unique_ptr<CTlsSession> m_session;
};

}  // namespace vantrel
