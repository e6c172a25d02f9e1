/*
 * Runs a one-message-at-a-time exchange over a POSIX shared memory object and two named
 * semaphores. The server role removes stale names and creates all three with owner-only access,
 * while the client role opens them and learns the size from the memory object. A client send
 * writes length and bytes into the shared memory, posts the server semaphore and sets m_awaiting;
 * later messages wait in m_queue until poll or flush has taken the reply. The server answers in
 * place from poll or serve through onRequest.
 */
#include "debugserver/process_communication.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vantrel {

namespace {

// An absolute time `milliseconds` from now for sem_timedwait.
timespec deadlineIn(int milliseconds) {
    // With 1500 ms and a current tv_nsec of 700,000,000, tv_sec grows by 1 and tv_nsec reaches
    // 1,200,000,000, so the carry leaves 200,000,000 and adds a second.
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool tryTake(sem_t* event) {
    // Retries only on EINTR; an unposted event (EAGAIN) gives false without waiting.
    while (sem_trywait(event) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool takeWithin(sem_t* event, int milliseconds) {
    const timespec deadline = deadlineIn(milliseconds);
    // sem_timedwait measures its absolute deadline on CLOCK_REALTIME, the clock deadlineIn reads;
    // a timeout gives false.
    while (sem_timedwait(event, &deadline) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace

CProcessCommunication::CProcessCommunication(const std::string& baseName, size_t size)
    : m_server(size > 0),
      m_mapName("/" + baseName + "_map"),
      m_serverName("/" + baseName + "_server"),
      m_clientName("/" + baseName + "_client") {
    int fd;
    if (m_server) {
        // Names left behind by a debugger that did not end cleanly go first;
        // only this user may open the new ones.
        shm_unlink(m_mapName.c_str());
        sem_unlink(m_serverName.c_str());
        sem_unlink(m_clientName.c_str());
        // O_EXCL makes creation fail rather than reuse an object made by someone else after the
        // unlinks.
        fd = shm_open(m_mapName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            ::close(fd);
            fd = -1;
        }
        m_size = size;
        m_serverEvent = sem_open(m_serverName.c_str(), O_CREAT | O_EXCL, 0600, 0);
        m_clientEvent = sem_open(m_clientName.c_str(), O_CREAT | O_EXCL, 0600, 0);
    } else {
        fd = shm_open(m_mapName.c_str(), O_RDWR | O_CLOEXEC, 0);
        struct stat st {};
        // A memory object of 4 bytes or less cannot hold a length and a message, so m_size stays 0
        // and the channel is invalid.
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 4)
            m_size = static_cast<size_t>(st.st_size);
        m_serverEvent = sem_open(m_serverName.c_str(), 0);
        m_clientEvent = sem_open(m_clientName.c_str(), 0);
    }
    if (fd >= 0 && m_size > 4) {
        void* view = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) m_view = static_cast<uint8_t*>(view);
    }
    if (fd >= 0) ::close(fd);
    // Without the mapping and both semaphores, send reports failure and poll, flush and serve do
    // nothing.
    m_valid = m_view && m_serverEvent != SEM_FAILED && m_clientEvent != SEM_FAILED;
}

CProcessCommunication::~CProcessCommunication() {
    if (m_view) munmap(m_view, m_size);
    if (m_serverEvent != SEM_FAILED) sem_close(m_serverEvent);
    if (m_clientEvent != SEM_FAILED) sem_close(m_clientEvent);
    if (m_server) {
        shm_unlink(m_mapName.c_str());
        sem_unlink(m_serverName.c_str());
        sem_unlink(m_clientName.c_str());
    }
}

void CProcessCommunication::onRequest(uint8_t*, size_t&) {}

void CProcessCommunication::onReply(const uint8_t*, size_t) {}

void CProcessCommunication::writeLength(size_t length) {
    // Little-endian on any host: 300 is stored as 0x2C, 0x01, 0x00, 0x00.
    const uint32_t n = static_cast<uint32_t>(length);
    const uint8_t head[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    std::memcpy(m_view, head, 4);
}

size_t CProcessCommunication::storedLength() const {
    // The other process wrote this: it is trusted no further than the memory.
    const size_t n = static_cast<size_t>(m_view[0]) | static_cast<size_t>(m_view[1]) << 8 |
                     static_cast<size_t>(m_view[2]) << 16 | static_cast<size_t>(m_view[3]) << 24;
    // With a 1024-byte object the capacity is 1020, so a stored length of 5000 reads as 1020.
    return n < capacity() ? n : capacity();
}

bool CProcessCommunication::send(const void* bytes, size_t length) {
    if (!m_valid || m_server || length > capacity()) return true;
    if (m_awaiting) {
        // Past kMaxQueuedBytes the message is refused and the queue is left as it was.
        if (m_queuedBytes + length > kMaxQueuedBytes) return true;
        m_queue.emplace_back(static_cast<const char*>(bytes), length);
        m_queuedBytes += length;
        return false;
    }
    writeLength(length);
    if (length) std::memcpy(m_view + 4, bytes, length);
    m_awaiting = true;
    // The server writes its reply over these bytes, so nothing more is written until the client
    // event is taken.
    sem_post(m_serverEvent);
    return false;
}

void CProcessCommunication::takeReply() {
    m_awaiting = false;
    onReply(m_view + 4, storedLength());
}

void CProcessCommunication::answer() {
    size_t length = storedLength();
    onRequest(m_view + 4, length);
    // onRequest may set any length; it is cut to capacity before being stored.
    writeLength(length < capacity() ? length : capacity());
    sem_post(m_clientEvent);
}

void CProcessCommunication::poll() {
    if (!m_valid) return;
    if (m_server) {
        if (tryTake(m_serverEvent)) answer();
        return;
    }
    // The reply is taken first, so a queued message can go out in the same call.
    if (m_awaiting && tryTake(m_clientEvent)) takeReply();
    if (!m_awaiting && !m_queue.empty()) {
        std::string message = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= message.size();
        send(message.data(), message.size());
    }
}

void CProcessCommunication::flush(int milliseconds) {
    if (!m_valid || m_server) return;
    const timespec end = deadlineIn(milliseconds);
    while (m_awaiting || !m_queue.empty()) {
        if (!m_awaiting) {
            poll();
            continue;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // With the end at 10.200 s and now at 9.900 s: 1000 + (200,000,000 - 900,000,000) /
        // 1,000,000 = 300 ms left.
        const long left =
            (end.tv_sec - now.tv_sec) * 1000L + (end.tv_nsec - now.tv_nsec) / 1000000L;
        // On timeout it returns with the reply still awaited and the rest still queued.
        if (left <= 0 || !takeWithin(m_clientEvent, static_cast<int>(left))) return;
        takeReply();
    }
}

bool CProcessCommunication::serve(int milliseconds) {
    if (!m_valid || !m_server || !takeWithin(m_serverEvent, milliseconds)) return false;
    answer();
    return true;
}

}  // namespace vantrel
