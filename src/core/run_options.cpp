/*
 * Turns the parsed command-line map into RunOptions, collecting a Japanese message for each bad
 * value instead of stopping, and picks the screen-saver start mode from its flags.
 */
#include "core/run_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vantrel {

RunOptions readRunOptions(const std::map<std::string, std::string>& args) {
    RunOptions o;
    // These flags count by presence alone; their values are ignored.
    o.headless = args.count("headless") != 0;
    o.forceSoftwareRender = args.count("fsr") != 0;
    if (auto it = args.find("log"); it != args.end()) o.logFile = it->second;
    if (auto it = args.find("dumpvars"); it != args.end()) {
        if (it->second.empty())
            o.problems.push_back("-dumpvars にはファイル名が必要です。");
        else
            o.dumpVarsFile = it->second;
    }
    if (auto it = args.find("frames"); it != args.end()) {
        const std::string& v = it->second;
        char* end = nullptr;
        errno = 0;
        long n = v.empty() ? 0 : std::strtol(v.c_str(), &end, 10);
        // Rejects an empty value, trailing text ("12x" stops at 'x'), out-of-range strtol results,
        // zero, negatives and values above INT_MAX. The empty check comes first because end stays
        // null then.
        if (v.empty() || *end != '\0' || errno != 0 || n <= 0 || n > INT_MAX)
            o.problems.push_back("-frames の値が正しくありません (正の整数が必要です): " + v);
        else
            o.frames = static_cast<int>(n);
    }
    if (auto it = args.find("input"); it != args.end()) {
        if (it->second.empty())
            o.problems.push_back("-input にはファイル名が必要です。");
        else
            o.inputFile = it->second;
    }
    if (auto it = args.find("archivekey"); it != args.end()) o.archiveKey = it->second;
    return o;
}

ScreenSaverStart screenSaverStart(const std::map<std::string, std::string>& args) {
    // p or P wins over s or S; with neither, the settings start is chosen.
    if (args.count("p") || args.count("P")) return ScreenSaverStart::Preview;
    if (!args.count("s") && !args.count("S")) return ScreenSaverStart::Settings;
    return ScreenSaverStart::Show;
}

}  // namespace vantrel
