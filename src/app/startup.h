#pragma once

#include <string>

namespace vantrel {

// The engine program: start-up (command line, paths, root archive,
// system.ini, screen-saver switches, save folder), the main window and its
// message loop, and the shutdown in order. Returns the exit code, 0 in every case.
int runEngine(int argc, const char* const* argv);

// Sets the root pack archive and returns its path: an archive named after the
// executable (beside it, then in the game folder), else "root.pfs" in the game
// folder, else the one archive of a Windows game folder, else the executable.
std::string chooseRootArchive(const std::string& applicationPath, const std::string& gameDataPath);

// Gives the configuration properties their defaults, then reads section
// WINDOWS of "system.ini" (from the game folder or an archive) over them.
void readConfiguration();

}  // namespace vantrel
