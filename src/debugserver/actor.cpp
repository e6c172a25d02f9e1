/*
 * Holds one connection's outgoing data as a queue of blocks and writes it to the socket as far as
 * the socket takes it, with m_sent marking how much of the first block already went out. Going
 * past kMaxQueuedBytes drops the whole queue and makes shouldClose report true.
 */
#include "debugserver/actor.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel {

CActor::CActor(int socket, std::string peer) : m_socket(socket), m_peer(std::move(peer)) {}

CActor::~CActor() {
    if (m_socket >= 0) ::close(m_socket);
}

bool CActor::onReceive(const char*, size_t) {
    return false;
}

void CActor::queue(std::string block) {
    if (block.empty() || m_overflow) return;
    m_queuedBytes += block.size();
    m_queue.push_back(std::move(block));
    // After an overflow, later blocks are ignored, and the server closes the connection the next
    // time it asks shouldClose.
    if (m_queuedBytes > kMaxQueuedBytes) {
        m_overflow = true;
        m_queue.clear();
        m_queuedBytes = 0;
        m_sent = 0;
    }
}

bool CActor::sendQueued() {
    while (!m_queue.empty()) {
        const std::string& block = m_queue.front();
        const ssize_t n =
            ::send(m_socket, block.data() + m_sent, block.size() - m_sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EAGAIN or EWOULDBLOCK only means the socket is full for now; any other error reports
            // failure.
            return errno != EAGAIN && errno != EWOULDBLOCK;
        }
        m_sent += static_cast<size_t>(n);
        m_queuedBytes -= static_cast<size_t>(n);
        if (m_sent < block.size()) return false;  // the socket is full for now
        m_queue.pop_front();
        m_sent = 0;
    }
    return false;
}

}  // namespace vantrel
