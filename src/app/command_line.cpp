/*
 * Parses a command line into a map of options and positional arguments, and builds such a line
 * from program arguments. joinCommandLine quotes the arguments that parseCommandLine would
 * otherwise split at spaces or read as '/' options.
 */
#include "app/command_line.h"

#include <sys/stat.h>

namespace vantrel {

namespace {
bool isOptionSign(char c) {
    return c == '/' || c == '-';
}

void skipSpaces(const std::string& s, size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

// An argument starting with '/' is a file path rather than a '/' option when it
// holds a second '/' or names something that exists.
bool looksLikeAbsolutePath(const std::string& arg) {
    if (arg.empty() || arg[0] != '/') return false;
    // A second slash, as in "/tmp/save", marks a path without asking the file system; a
    // single-slash argument such as "/warp" counts as a path only when stat finds it.
    if (arg.find('/', 1) != std::string::npos) return true;
    struct stat st;
    return ::stat(arg.c_str(), &st) == 0;
}
}  // namespace

std::map<std::string, std::string> parseCommandLine(const std::string& s) {
    std::map<std::string, std::string> out;
    int positional = 0;
    size_t i = 0;
    for (;;) {
        skipSpaces(s, i);
        if (i >= s.size()) break;

        std::string key;
        if (isOptionSign(s[i])) {
            size_t start = ++i;
            while (i < s.size() && s[i] != ' ') ++i;
            // The name excludes the sign: "-warp a.iet" gives key "warp".
            key = s.substr(start, i - start);
            // At the end of the line nothing is skipped, and the value parsing below yields "".
            if (i < s.size()) {
                skipSpaces(s, i);
                // "-a -b" gives "a" an empty value; the loop restarts at "-b" without consuming
                // it.
                if (i < s.size() && isOptionSign(s[i])) {
                    out[key] = "";
                    continue;
                }
            }
        } else {
            // The counter advances only for non-option tokens: "x -o v y" gives "0"→x, "o"→v,
            // "1"→y.
            key = std::to_string(positional++);
        }

        std::string value;
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
            char quote = s[i++];
            size_t start = i;
            while (i < s.size() && s[i] != quote) ++i;
            value = s.substr(start, i - start);
            // An unclosed quote takes the rest of the line as the value.
            if (i < s.size()) ++i;  // closing quote
        } else {
            size_t start = i;
            while (i < s.size() && s[i] != ' ') ++i;
            value = s.substr(start, i - start);
        }
        out[key] = value;
    }
    return out;
}

std::string joinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int n = 1; n < argc; ++n) {
        std::string arg = argv[n] ? argv[n] : "";
        // An empty argument is quoted so that it still produces a token ("" parses to an empty
        // value).
        bool quote = arg.empty() || arg.find(' ') != std::string::npos || arg[0] == '"' ||
                     arg[0] == '\'' || looksLikeAbsolutePath(arg);
        if (!line.empty()) line += ' ';
        if (quote) {
            // A value cannot hold its own quote character; prefer the one it lacks.
            char q = arg.find('"') == std::string::npos ? '"' : '\'';
            line += q;
            line += arg;
            line += q;
        } else {
            line += arg;
        }
    }
    return line;
}

}  // namespace vantrel
