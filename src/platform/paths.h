#pragma once

#include <cstdio>
#include <string>

namespace vantrel {

// Opens `path` for binary writing, first creating every folder on the way
// ('\\' is read as '/'; folder errors are ignored). Returns true on failure.
// With `file` the open stream is handed over, otherwise it is closed.
bool createFileWithFolders(const std::string& path, std::FILE** file = nullptr);

// Full path of the running executable; "" when the system does not say.
std::string executablePath();

// Everything before the last '/' of `path`; "" when there is none.
std::string parentFolder(const std::string& path);

// The game folder: `candidate` (the first positional argument) when it names
// a folder, else the executable's folder. Absolute, without a trailing '/'.
std::string chooseGameDataPath(const std::string& candidate, const std::string& applicationPath);

// Save folder from SAVEPATH and SAVEPATH_CSIDL: the game folder when
// `savePath` is empty; else `savePath` under the game folder (csidl < 0) or
// under the special folder of that number. The folder chain is created.
std::string chooseSaveDataPath(const std::string& gameDataPath, const std::string& savePath,
                               int csidl);

}  // namespace vantrel
