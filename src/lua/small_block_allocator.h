#pragma once

// The allocator of the engine's Lua state. Lua allocates and frees many
// small blocks for short-lived values (a table literal handed to a method is
// a table header, an array part and a hash part); the C library's malloc
// spends about a hundred instructions on each. Blocks up to kLargestPooled
// bytes come from free lists per 16-byte size class, carved from chunks the
// allocator owns; larger blocks go to realloc/free. Chunks are returned when
// the allocator is destroyed, after the state is closed.
//
// Under AddressSanitizer every block goes to malloc by default, so that the
// sanitizer still sees each one.

#include <cstddef>
#include <lua.hpp>
#include <memory>
#include <vector>

namespace vantrel::lua {

class SmallBlockAllocator {
  public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kLargestPooled = 128;
    static constexpr size_t kChunkBytes = 64 * 1024;

    // Whether blocks are pooled unless the constructor says otherwise.
    static const bool kPooledByDefault;

    explicit SmallBlockAllocator(bool pooled = kPooledByDefault) : m_pooled(pooled) {}
    SmallBlockAllocator(const SmallBlockAllocator&) = delete;
    SmallBlockAllocator& operator=(const SmallBlockAllocator&) = delete;

    // A new Lua state allocating through `allocator`, with the same panic
    // handler luaL_newstate installs; null when memory runs out.
    static lua_State* newState(SmallBlockAllocator& allocator);

    // lua_Alloc: `ud` is the allocator.
    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);

    // Bytes held in chunks (pooled blocks in use or on a free list).
    size_t chunkBytes() const { return m_chunks.size() * kChunkBytes; }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr size_t kClasses = kLargestPooled / kGranule;

    static size_t classOf(size_t size) { return (size - 1) / kGranule; }
    void* take(size_t sizeClass) {
        if (FreeBlock* block = m_free[sizeClass]) {
            m_free[sizeClass] = block->next;
            return block;
        }
        return carve(sizeClass);
    }
    void give(void* block, size_t sizeClass) {
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = m_free[sizeClass];
        m_free[sizeClass] = freed;
    }
    // A block of the class from the newest chunk, or from a new one.
    void* carve(size_t sizeClass);

    bool m_pooled;
    FreeBlock* m_free[kClasses] = {};
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_carve = nullptr;  // the unused tail of the newest chunk
    size_t m_carveLeft = 0;
};

}  // namespace vantrel::lua
