#pragma once

#include <cstddef>

namespace vantrel::lua {

// Walks a Lua 5.1 binary chunk as lua_load would read it (this build's
// header: byte order, sizes of int, size_t, instruction and number) and
// checks that every count fits in the bytes that follow it, so that loading
// it never allocates more than its size justifies. Lua's own code check
// runs when it is loaded. Returns true when `size` bytes at `data` are
// exactly one such chunk whose main function has names for all its
// upvalues; `upvalues` is then their count.
bool checkBytecode(const unsigned char* data, size_t size, int& upvalues);

}  // namespace vantrel::lua
