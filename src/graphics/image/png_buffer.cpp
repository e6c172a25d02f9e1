/*
 * Implements the PNG writer's byte buffer: when a write does not fit, the storage doubles until it
 * does, while a buffer without storage only advances its byte count.
 */
#include <cstring>
#include <new>

#include "graphics/image/png_codec.h"

namespace vantrel {

CPng::CBuffer::CBuffer(size_t capacity) : m_capacity(capacity) {
    if (capacity > 0) m_storage.reset(new (std::nothrow) uint8_t[capacity]);
    // A failed allocation leaves a measuring-only buffer with capacity 0.
    if (!m_storage) m_capacity = 0;
}

bool CPng::CBuffer::Write(const void* data, size_t length) {
    if (!m_storage) {
        // Measuring only: the bytes are counted and never stored.
        m_size += length;
        return true;
    }
    if (m_capacity - m_size < length) {
        size_t capacity = m_capacity;
        while (capacity - m_size < length) {
            // Stops before doubling would overflow size_t. For example, capacity 100, size 90 and
            // length 30 grows once, to 200.
            if (capacity > SIZE_MAX / 2) return false;
            capacity *= 2;
        }
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
        if (!grown) return false;
        // Only the m_size bytes already written are moved.
        std::memcpy(grown.get(), m_storage.get(), m_size);
        m_storage = std::move(grown);
        m_capacity = capacity;
    }
    std::memcpy(m_storage.get() + m_size, data, length);
    m_size += length;
    return true;
}

}  // namespace vantrel
