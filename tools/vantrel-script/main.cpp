// vantrel-script: shows the blocks and labels the engine makes of a scenario.

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/charset.h"
#include "base/dynamic_variables.h"
#include "base/text_encoding.h"
#include "debug/log.h"
#include "file/read_game_file.h"
#include "script/scenario_loader.h"

namespace {

using namespace vantrel;

// Exit codes: 0 on success, kExitFailure when the file cannot be opened or stdout cannot be
// flushed, kExitUsage for bad command lines.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage:\n"
    "  vantrel-script blocks FILE [-charset utf-8]\n"
    "      Reads FILE as the engine does (\".iet\" added when FILE does not open;\n"
    "      line tags through a tag.ini beside FILE, else in the current folder)\n"
    "      and prints one line per block: its line number, a tab and its flat\n"
    "      text; then one line per label: '*', the name, a tab and the index of\n"
    "      the block that follows it. Warnings go to standard error.\n"
    "\n"
    "options:\n"
    "  -charset NAME     character set of the scenario: utf-8, or anything else\n"
    "                    for Shift_JIS (the default). Output is UTF-8.\n";

// Prints the message, a blank line and the full usage text to standard error, and returns
// kExitUsage so callers can return it directly.
int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-script: %s\n\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// The folder part of `path` with its trailing separator; "" when there is none.
std::string folderOf(const std::string& path) {
    // Both separators count, so "a/b\\c.iet" gives "a/b\\" and "c.iet" gives "" (no folder).
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int showBlocks(std::string file, const std::string& charsetName) {
    // Stored under ini.Charset before the loader is made; with no -charset option the empty string
    // is stored and passed on as is.
    CDynamicVariables::instance().setString("ini.Charset", charsetName);
    const int charset = scenarioCharsetCode(charsetName);

    // Warnings are logged at level 1; debug mode 1 writes them to standard error.
    CLogSink::instance().setDebugMode(1);
    CLogSink::instance().setDebugLevel(1);

    // With no folder in FILE this is just "tag.ini", looked up relative to the current folder.
    const std::string besideFile = folderOf(file) + "tag.ini";
    auto readTagIni = [besideFile](const std::string& name, std::string& out) {
        return readGameFile(besideFile, out) && readGameFile(name, out);
    };
    CScenarioLoader loader(readGameFile, readTagIni);
    // Keeps FILE as typed for the error message, since `file` is what the loader is given and
    // later asked about.
    const std::string asGiven = file;
    if (loader.load(file)) {
        std::fprintf(stderr, "vantrel-script: %s: cannot open the file\n",
                     scenarioTextToUtf8(asGiven, charset).c_str());
        return kExitFailure;
    }

    auto blocks = loader.blocks(file);
    for (const CScriptBlock& block : *blocks) {
        std::printf("%d\t%s\n", block.line(),
                    scenarioTextToUtf8(block.flatText(), charset).c_str());
    }

    // Labels come as name-to-index pairs; swapping to (index, name) makes the sort order them by
    // block index, then by name for labels on the same block.
    std::vector<std::pair<int, std::string>> labels;
    for (const auto& [name, index] : *loader.labels(file)) labels.emplace_back(index, name);
    std::sort(labels.begin(), labels.end());
    for (const auto& [index, name] : labels)
        std::printf("*%s\t%d\n", scenarioTextToUtf8(name, charset).c_str(), index);
    // Flushing catches a failed write to standard output, turning it into kExitFailure instead of
    // a silent 0.
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string charset;
    // Options may come before, between or after the positional words.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-charset" || arg == "--charset") {
            if (i + 1 >= argc) return usageError("-charset needs a value");
            charset = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) return usageError("no command given");
    if (positional[0] != "blocks") return usageError("unknown command " + positional[0]);
    // Exactly "blocks FILE" is accepted; "blocks a b" gives a usage error.
    if (positional.size() != 2) return usageError("blocks takes one FILE");
    return showBlocks(positional[1], charset);
}
