/*
 * Keeps a growable byte stream as a sequence of memory blocks that are either owned (allocated
 * here) or borrowed (attached). Writes fill the spare room of the last block, which m_used and
 * m_free describe, and open a new, larger block when that room runs out. Reads first join all
 * blocks into one, then copy from m_position, which writes and appends also advance. Ownership of
 * blocks moves on append and move; clear frees only owned blocks.
 */
#include "file/binary_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantrel {

CBinaryStream::~CBinaryStream() {
    clear();
}

// The source is left empty, so its destructor cannot free blocks that this stream now holds.
CBinaryStream::CBinaryStream(CBinaryStream&& other) noexcept
    : m_blocks(std::move(other.m_blocks)),
      m_position(other.m_position),
      m_used(other.m_used),
      m_free(other.m_free) {
    other.m_blocks.clear();
    other.m_position = other.m_used = other.m_free = 0;
}

CBinaryStream& CBinaryStream::operator=(CBinaryStream&& other) noexcept {
    if (this != &other) {
        clear();
        m_blocks = std::move(other.m_blocks);
        m_position = other.m_position;
        m_used = other.m_used;
        m_free = other.m_free;
        other.m_blocks.clear();
        other.m_position = other.m_used = other.m_free = 0;
    }
    return *this;
}

// The new block becomes the write target; its length starts at 0 and m_free holds its whole
// capacity.
void CBinaryStream::addBlock(size_t capacity) {
    CMemoryInfo block;
    block.data = new uint8_t[capacity];
    block.owned = true;
    m_blocks.push_back(block);
    m_used = 0;
    m_free = capacity;
}

// With no spare room left, the next write opens a fresh block instead of writing into a block that
// is no longer last.
void CBinaryStream::sealLast() {
    m_free = 0;
}

void CBinaryStream::write(const void* data, size_t length, bool toFront) {
    if (length == 0) return;
    const auto* src = static_cast<const uint8_t*>(data);
    // A front write gets its own block of exactly its length. m_used and m_free change only when
    // the stream was empty, because otherwise the last block is untouched.
    if (toFront) {
        CMemoryInfo block;
        block.data = new uint8_t[length];
        block.owned = true;
        block.length = length;
        std::memcpy(block.data, src, length);
        const bool wasEmpty = m_blocks.empty();
        m_blocks.push_front(block);
        if (wasEmpty) {
            m_used = length;
            m_free = 0;
        }
    } else {
        size_t left = length;
        while (left > 0) {
            if (m_blocks.empty() || m_free == 0) {
                const size_t previous = m_blocks.empty() ? 0 : m_blocks.back().length;
                // Each new block is at least double the previous one: after a full 100-byte block,
                // a 30-byte write opens a block of at least 200 bytes.
                addBlock(std::max({2 * previous, left, kMinimumBlock}));
            }
            CMemoryInfo& last = m_blocks.back();
            const size_t n = std::min(left, m_free);
            std::memcpy(last.data + last.length, src, n);
            last.length += n;
            m_used = last.length;
            m_free -= n;
            src += n;
            left -= n;
        }
    }
    m_position += length;
}

// Copies every block into one owned block, freeing only the owned originals. Returns null when
// there are no bytes; the pointer stays valid until the block list changes.
const CBinaryStream::CMemoryInfo* CBinaryStream::flatten() {
    const size_t total = size();
    if (total == 0) return nullptr;
    // A lone block is returned as it is, even when it is borrowed.
    if (m_blocks.size() == 1) return &m_blocks.front();
    CMemoryInfo joined;
    joined.data = new uint8_t[total];
    joined.owned = true;
    for (const CMemoryInfo& block : m_blocks) {
        if (block.length > 0) std::memcpy(joined.data + joined.length, block.data, block.length);
        joined.length += block.length;
        if (block.owned) delete[] block.data;
    }
    m_blocks.clear();
    m_blocks.push_back(joined);
    m_used = total;
    m_free = 0;
    return &m_blocks.front();
}

// The caller's memory is not copied and must outlive the stream. m_free is 0 so that a later write
// opens a new block instead of writing into that buffer.
void CBinaryStream::attach(const void* data, size_t length) {
    clear();
    CMemoryInfo block;
    block.data = static_cast<uint8_t*>(const_cast<void*>(data));
    block.length = length;
    block.owned = false;
    m_blocks.push_back(block);
    m_used = length;
    m_free = 0;
}

size_t CBinaryStream::read(void* buffer, size_t length) {
    if (length == 0) return 0;
    if (m_blocks.size() > 1) flatten();
    if (m_blocks.empty()) return 0;
    const CMemoryInfo& block = m_blocks.front();
    // Reads are all or nothing: with a 10-byte block, position 8 and a 4-byte request, it returns
    // 0 and the position stays put.
    if (m_position > block.length || block.length - m_position < length) return 0;
    std::memcpy(buffer, block.data + m_position, length);
    m_position += length;
    return length;
}

// Takes over the other stream's blocks, so ownership moves here and the other stream is left
// empty. Prepending keeps m_used and m_free, because the last block is still ours.
void CBinaryStream::append(CBinaryStream& other, bool toFront) {
    if (&other == this || other.m_blocks.empty()) return;
    const size_t added = other.size();
    if (m_blocks.empty()) {
        m_blocks = std::move(other.m_blocks);
        m_used = other.m_used;
        m_free = other.m_free;
    } else if (toFront) {
        // The other stream's last block loses its spare room: our blocks follow it.
        m_blocks.insert(m_blocks.begin(), other.m_blocks.begin(), other.m_blocks.end());
    } else {
        sealLast();
        m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
        m_used = other.m_used;
        m_free = other.m_free;
    }
    other.m_blocks.clear();
    other.m_position = other.m_used = other.m_free = 0;
    m_position += added;
}

void CBinaryStream::clear() {
    for (const CMemoryInfo& block : m_blocks) {
        if (block.owned) delete[] block.data;
    }
    m_blocks.clear();
    m_position = m_used = m_free = 0;
}

// Walks every block, so the cost grows with the number of blocks.
size_t CBinaryStream::size() const {
    size_t total = 0;
    for (const CMemoryInfo& block : m_blocks) total += block.length;
    return total;
}

}  // namespace vantrel
