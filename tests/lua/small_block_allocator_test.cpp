// The Lua state's allocator: blocks keep their bytes when they move between
// size classes and to or from the C library, and a whole Lua workload that
// allocates, grows and collects many small values runs on it (the pool is
// forced on, also under AddressSanitizer, where it is off by default).
#include "lua/small_block_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantrel::lua {
namespace {

void fill(void* block, size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i);
}

bool holds(const void* block, size_t size, unsigned char seed) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(seed + i)) return false;
    return true;
}

TEST(SmallBlockAllocator, ReallocationKeepsTheBytesAcrossClassesAndTheCLibrary) {
    SmallBlockAllocator allocator(true);
    // old size -> new size: within a class, to a larger or smaller class,
    // from the pool to malloc and back.
    const std::vector<std::pair<size_t, size_t>> moves = {
        {1, 16}, {16, 17}, {40, 24}, {24, 128}, {128, 129}, {500, 100}, {100, 4000}, {4000, 5000},
    };
    unsigned char seed = 1;
    for (const auto& [from, to] : moves) {
        void* block = SmallBlockAllocator::allocate(&allocator, nullptr, 0, from);
        ASSERT_NE(block, nullptr);
        fill(block, from, seed);
        void* moved = SmallBlockAllocator::allocate(&allocator, block, from, to);
        ASSERT_NE(moved, nullptr);
        EXPECT_TRUE(holds(moved, std::min(from, to), seed)) << from << " -> " << to;
        fill(moved, to, seed);  // the whole new size is writable
        EXPECT_EQ(SmallBlockAllocator::allocate(&allocator, moved, to, 0), nullptr);
        ++seed;
    }
    // A freed small block is handed out again before new memory is carved.
    void* first = SmallBlockAllocator::allocate(&allocator, nullptr, 0, 48);
    SmallBlockAllocator::allocate(&allocator, first, 48, 0);
    EXPECT_EQ(SmallBlockAllocator::allocate(&allocator, nullptr, 0, 40), first);
    SmallBlockAllocator::allocate(&allocator, first, 40, 0);
}

TEST(SmallBlockAllocator, CarriesALuaWorkloadThatAllocatesAndCollects) {
    SmallBlockAllocator allocator(true);
    lua_State* L = SmallBlockAllocator::newState(allocator);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    const char* code = R"(
        local kept = {}
        for round = 1, 200 do
            local t = {}
            for i = 1, round % 40 do t[i] = {i, name = string.rep('x', i)} end
            kept[round % 17] = t
            local s = ''
            for i = 1, round % 13 do s = s .. tostring(i) end
        end
        collectgarbage()
        local sum = 0
        for _, t in pairs(kept) do for i, v in ipairs(t) do
            assert(v[1] == i and #v.name == i); sum = sum + i end end
        result = sum
    )";
    ASSERT_EQ(luaL_loadstring(L, code) || lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    lua_getglobal(L, "result");
    EXPECT_GT(lua_tonumber(L, -1), 0);
    EXPECT_GT(allocator.chunkBytes(), 0u);
    lua_close(L);
}

}  // namespace
}  // namespace vantrel::lua
