#include "lua/small_block_allocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "debug/log.h"

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_LUA_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_LUA_POOL 0
#endif
#endif
#ifndef VANTREL_LUA_POOL
#define VANTREL_LUA_POOL 1
#endif

namespace vantrel::lua {

const bool SmallBlockAllocator::kPooledByDefault = VANTREL_LUA_POOL != 0;

namespace {

int panic(lua_State* L) {
    // Lua aborts after this: the last word is the error it could not hand to
    // a protected call.
    const char* text = lua_tostring(L, -1);
    log(0, "PANIC: unprotected error in call to Lua API (%s)", text ? text : "?");
    return 0;
}

}  // namespace

lua_State* SmallBlockAllocator::newState(SmallBlockAllocator& allocator) {
    lua_State* L = lua_newstate(&SmallBlockAllocator::allocate, &allocator);
    if (L) lua_atpanic(L, &panic);
    return L;
}

void* SmallBlockAllocator::carve(size_t sizeClass) {
    const size_t bytes = (sizeClass + 1) * kGranule;
    if (m_carveLeft < bytes) {
        // The tail of the old chunk goes to the free lists it fits.
        while (m_carveLeft >= kGranule) {
            const size_t tailClass =
                classOf(m_carveLeft < kLargestPooled ? m_carveLeft : kLargestPooled);
            const size_t tailBytes = (tailClass + 1) * kGranule;
            if (tailBytes > m_carveLeft) break;
            give(m_carve, tailClass);
            m_carve += tailBytes;
            m_carveLeft -= tailBytes;
        }
        try {
            m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkBytes));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        m_carve = m_chunks.back().get();
        m_carveLeft = kChunkBytes;
    }
    void* block = m_carve;
    m_carve += bytes;
    m_carveLeft -= bytes;
    return block;
}

void* SmallBlockAllocator::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto& self = *static_cast<SmallBlockAllocator*>(ud);
    if (!self.m_pooled) {
        if (newSize == 0) {
            std::free(block);
            return nullptr;
        }
        return std::realloc(block, newSize);
    }
    // The two calls that matter for speed come first: a new small block and
    // a small block freed.
    if (!block) {
        if (newSize - 1 < kLargestPooled) return self.take(classOf(newSize));
        return newSize ? std::malloc(newSize) : nullptr;
    }
    if (newSize == 0 && oldSize - 1 < kLargestPooled) {
        self.give(block, classOf(oldSize));
        return nullptr;
    }
    // Lua gives the block's exact old size, so the size decides where a
    // block came from: a pooled size class or the C library.
    const bool oldPooled = block && oldSize > 0 && oldSize <= kLargestPooled;
    if (newSize == 0) {
        if (oldPooled)
            self.give(block, classOf(oldSize));
        else
            std::free(block);
        return nullptr;
    }
    if (newSize <= kLargestPooled) {
        if (oldPooled && classOf(oldSize) == classOf(newSize)) return block;
        void* fresh = self.take(classOf(newSize));
        if (!fresh) {
            // Lua counts on a shrinking block staying where it is. Kept, it
            // is at least as large as its new size class, so it may later
            // join that class's free list (a block from malloc then stays
            // in the pool).
            return block && newSize <= oldSize ? block : nullptr;
        }
        if (block) {
            std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
            if (oldPooled)
                self.give(block, classOf(oldSize));
            else
                std::free(block);
        }
        return fresh;
    }
    if (!oldPooled) return std::realloc(block, newSize);
    void* fresh = std::malloc(newSize);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, oldSize);
    self.give(block, classOf(oldSize));
    return fresh;
}

}  // namespace vantrel::lua
