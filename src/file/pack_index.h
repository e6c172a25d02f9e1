#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// The index of a ".pfs" archive: reading and writing the index block of the
// versions "pf1" to "pf3", and the fixed entry record of "pf0".
//
// A pf1-pf3 index block is a field-numbered object whose fields all have the
// number 0, which makes it a plain sequence (integers 32-bit little-endian):
//   field table: count C, then C pairs of numbers (unused);
//   entry count N;
//   N entries: name (length + bytes), then
//     pf1:     start offset, length;
//     pf2/pf3: a nested object: byte length, then its own field table, the
//              physical path (length + bytes), start offset and length.
// pf3 scrambles the block with the archive key.
struct CPackIndexEntry {
    std::string name;
    std::string physicalPath;  // written by pf2/pf3; replaced when mounted
    uint32_t start = 0;
    uint32_t length = 0;
};

using ArchiveKey = std::array<uint8_t, 20>;

constexpr size_t kPf0NameBytes = 260;
constexpr size_t kPf0EntryBytes = kPf0NameBytes + 8;
constexpr size_t kSignatureBytes = 3;

// Reads an unscrambled index block of version 1, 2 or 3. Every count and
// length is checked against the bytes that remain, so a damaged block never
// makes it read or allocate past its end. Returns true when the block is
// malformed; `entries` then holds the entries read before the fault.
bool readIndexBlock(int version, const uint8_t* data, size_t size,
                    std::vector<CPackIndexEntry>& entries);

// The index block of version 1, 2 or 3 for `entries` (not scrambled).
std::string writeIndexBlock(int version, const std::vector<CPackIndexEntry>& entries);

// Combines byte i of the block with byte i mod 20 of the key (exclusive or);
// the same call scrambles and unscrambles.
void scrambleIndexBlock(uint8_t* data, size_t size, const ArchiveKey& key);

// One pf0 entry record: the name in 260 bytes (NUL-padded), start, length.
// Returns true when the name does not fit (259 bytes at most).
bool writePf0Entry(const CPackIndexEntry& entry, std::string& out);

void appendU32(std::string& out, uint32_t value);
uint32_t loadU32(const uint8_t* data);

}  // namespace vantrel
