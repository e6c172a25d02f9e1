#pragma once

#include <map>
#include <string>

namespace vantrel {

// Parses a command line into options and positional arguments.
// An option starts with '/' or '-'; its name runs to the next space. Unless the
// next token is again an option, the option takes the following token as its
// value. Positional tokens are keyed "0", "1", ... in order. A value that starts
// with '"' or '\'' runs to the same quote character; any other value runs to the
// next space. A later token with the same key replaces the earlier one.
std::map<std::string, std::string> parseCommandLine(const std::string& text);

// Joins program arguments (without the program name) into one command line for
// parseCommandLine. Arguments that would not survive the grammar as one token
// are quoted: those holding spaces, empty ones, those starting with a quote, and
// absolute file paths (which would otherwise read as '/' options).
std::string joinCommandLine(int argc, const char* const* argv);

}  // namespace vantrel
