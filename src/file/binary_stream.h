#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace vantrel {

// A growable byte stream made of a list of memory blocks. Writing appends to
// the last block and adds larger blocks as it fills; reading works on one
// contiguous block (the flattened stream or attached memory).
class CBinaryStream {
  public:
    // One memory block: `length` bytes of data at `data`. The stream frees the
    // data of blocks that own it. The last block may have room after its data
    // (`freeBytes()` bytes).
    class CMemoryInfo {
      public:
        size_t length = 0;
        uint8_t* data = nullptr;
        bool owned = false;
    };

    // Smallest block added when the last one is full.
    static constexpr size_t kMinimumBlock = 1024;

    CBinaryStream() = default;
    ~CBinaryStream();
    CBinaryStream(const CBinaryStream&) = delete;
    CBinaryStream& operator=(const CBinaryStream&) = delete;
    CBinaryStream(CBinaryStream&& other) noexcept;
    CBinaryStream& operator=(CBinaryStream&& other) noexcept;

    // Appends `length` bytes (or, with `toFront`, puts them in a block of their
    // own before all others). The position grows by `length` either way.
    void write(const void* data, size_t length, bool toFront = false);

    // Joins all blocks into one owned block that becomes the read block.
    // Returns that block, or nullptr when the stream is empty.
    const CMemoryInfo* flatten();

    // Clears the stream and reads from `data` without copying or owning it.
    void attach(const void* data, size_t length);

    // Copies `length` bytes at the position into `buffer` and advances. When
    // fewer than `length` bytes remain nothing is copied, the position stays
    // and 0 is returned; otherwise `length` is returned.
    size_t read(void* buffer, size_t length);

    // Moves the blocks of `other` to the end (or, with `toFront`, to the front,
    // keeping their order); `other` is left empty.
    void append(CBinaryStream& other, bool toFront = false);

    size_t position() const { return m_position; }
    void setPosition(size_t position) { m_position = position; }

    // Frees the owned blocks; the position returns to 0.
    void clear();

    // Number of data bytes held by all blocks.
    size_t size() const;

    // The blocks in order; the last one is the block being written: `used()`
    // bytes of it hold data and `freeBytes()` bytes are still room.
    const std::deque<CMemoryInfo>& blocks() const { return m_blocks; }
    size_t used() const { return m_used; }
    size_t freeBytes() const { return m_free; }

  private:
    // Marks the last block as holding exactly its used bytes, so that other
    // blocks can follow it.
    void sealLast();
    void addBlock(size_t capacity);

    std::deque<CMemoryInfo> m_blocks;
    size_t m_position = 0;
    size_t m_used = 0;
    size_t m_free = 0;
};

}  // namespace vantrel
