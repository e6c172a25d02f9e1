/*
 * Turns a command string into argument words with shell-like quoting, and starts those words as a
 * child process in a chosen current folder without running a shell.
 */
#include "updater/process_start.h"

#include <errno.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace vantrel {

std::optional<std::vector<std::string>> splitCommandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Any non-blank character, including a quote, opens a word, so an empty quoted string
        // still yields a word: a '' gives the words a and an empty one.
        inWord = true;
        if (c == '\'') {
            size_t close = line.find('\'', i + 1);
            if (close == std::string::npos) return std::nullopt;
            word.append(line, i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '"') {
            ++i;
            while (true) {
                if (i >= line.size()) return std::nullopt;
                char d = line[i];
                if (d == '"') {
                    ++i;
                    break;
                }
                // Inside double quotes, a backslash before any other character is kept together
                // with that character, so "a\b" keeps both characters while "a\"b" gives a"b.
                if (d == '\\' && i + 1 < line.size()) {
                    char next = line[i + 1];
                    if (next == '$' || next == '`' || next == '"' || next == '\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                    if (next == '\n') {
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
        } else if (c == '\\') {
            // A trailing backslash is dropped, and a backslash before a newline joins the lines
            // without adding a character.
            if (i + 1 < line.size()) {
                if (line[i + 1] != '\n') word += line[i + 1];
                i += 2;
            } else {
                ++i;
            }
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

int startProcess(const std::vector<std::string>& words, const std::string& folder) {
    if (words.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::string program = words[0];
    bool search = program.find('/') == std::string::npos;
    if (search) {
        std::string local = folder + "/" + program;
        // With a relative folder this test is made from this process's current folder, while the
        // child resolves ./program after changing into folder.
        if (::access(local.c_str(), X_OK) == 0) {
            // Resolved after the child has changed into `folder`.
            program = "./" + program;
            search = false;
        }
    }
    std::vector<char*> argv;
    // The pointers point into words, which outlives the spawn call; the spawn functions take
    // non-const argv, hence the cast.
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    int error = search
                    ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                    : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The posix_spawn functions return the error number instead of setting errno, so it is copied
    // into errno here.
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

}  // namespace vantrel
