#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// The files of save data: "BOW", a kind byte, a u32 format version (written
// as 1000) and one object in the field-numbered container. Versions 1000 to
// 1099 are read.
namespace save_file {

constexpr char kSlot = 'S';
constexpr char kGlobal = 'G';
constexpr char kSystem = 'X';
constexpr uint32_t kVersion = 1000;
constexpr size_t kHeaderSize = 8;
constexpr const char* kGlobalFile = "saveg.dat";
constexpr const char* kSystemFile = "system.dat";

// The whole file for an object of `kind`.
std::string encode(char kind, std::string_view object);

struct Contents {
    char kind = 0;
    uint32_t version = 0;
    std::string_view object;  // a view into the bytes given to decode
};
// False for fewer than 8 bytes, a file that does not start with "BOW" and a
// version outside 1000-1099.
bool decode(std::string_view bytes, Contents& contents);

// The disk path of a save file named by a scenario: `\` becomes `/`, inside
// the save-data folder (the current folder when none is set). "" for a name
// that would leave that folder (absolute, a drive, or a ".." step).
std::string pathOf(const std::string& name);

// Writes `bytes` as the file `name` of the save-data folder, creating the
// folders its name holds. The old file is replaced only once the new one is
// complete on the disk. True on failure (also for a name that would leave
// the folder), which leaves any old file as it was.
bool write(const std::string& name, std::string_view bytes);

// Reads the whole save file `name` from the disk (never from an archive).
// True when it does not open or cannot be read.
bool read(const std::string& name, std::string& bytes);

}  // namespace save_file

}  // namespace vantrel
