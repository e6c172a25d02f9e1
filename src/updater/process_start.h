#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Splits a command line into words as a POSIX shell does, without running
// one: blanks separate words; 'single quotes' keep everything literally;
// "double quotes" keep blanks, and a backslash in them escapes only the
// dollar sign, the backquote, the double quote, the backslash and a newline;
// elsewhere a backslash keeps the next character. Nothing is expanded. nullopt when a quote is not
// closed.
std::optional<std::vector<std::string>> splitCommandWords(const std::string& line);

// Starts `words` (program and arguments) as a new process with `folder` as
// its current folder, inheriting this process's open files and environment.
// A program name without a slash is taken from `folder` when an executable of
// that name is there, and otherwise looked up on PATH. Returns the process id,
// or -1 with errno set.
int startProcess(const std::vector<std::string>& words, const std::string& folder);

}  // namespace vantrel
