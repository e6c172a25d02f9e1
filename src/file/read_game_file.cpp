/*
 * Opens the named file through CVantrelPackFile, sizes `out` to the reported length and reads it
 * in one call, clearing `out` on any failure.
 */
#include "file/read_game_file.h"

#include "file/pack_file.h"

namespace vantrel {

bool readGameFile(const std::string& name, std::string& out) {
    out.clear();
    CVantrelPackFile file;
    if (file.open(name)) return true;
    const long size = file.size();
    if (size < 0) return true;
    out.resize(static_cast<size_t>(size));
    if (size > 0 && file.read(out.data(), out.size()) != out.size()) {
        out.clear();
        return true;
    }
    return false;
}

}  // namespace vantrel
