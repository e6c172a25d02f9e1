/*
 * Turns the parsed switch map into RunOptions, checking each value as it goes. A bad value is
 * recorded in problems and its field keeps its default, so one mistake never stops the other
 * switches from being read. Only -wavout depends on another switch, which is why -headless is read
 * first.
 */
#include "app/run_options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace vantrel {

namespace {
// Comma-separated positive frame numbers; each bad item is reported and left out.
void readShotFrames(const std::string& list, RunOptions& o) {
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        errno = 0;
        // An empty or signed item becomes 0 before strtoull is called, because strtoull would
        // otherwise accept a minus sign. Since n == 0 is tested first, end is never read while
        // still null. Example: "1,,3" keeps 1 and 3 and reports the empty item, and "0" and "5x"
        // are reported as well.
        unsigned long long n = item.empty() || item[0] == '-' || item[0] == '+'
                                   ? 0
                                   : std::strtoull(item.c_str(), &end, 10);
        if (n == 0 || *end != '\0' || errno != 0)
            o.problems.push_back("-shot のフレーム番号が正しくありません (正の整数が必要です): " +
                                 item);
        else
            o.shotFrames.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}
}  // namespace

RunOptions readRunOptions(const std::map<std::string, std::string>& args) {
    RunOptions o;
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
        // v.empty() is tested before *end, so the null end of an empty value is never read. n >
        // INT_MAX matters where long is wider than int. "0", "-3" and "12a" are all reported.
        long n = v.empty() ? 0 : std::strtol(v.c_str(), &end, 10);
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
    if (auto it = args.find("shot"); it != args.end()) readShotFrames(it->second, o);
    if (auto it = args.find("shotdir"); it != args.end()) {
        if (it->second.empty())
            o.problems.push_back("-shotdir にフォルダ名がありません");
        else
            o.shotDir = it->second;
    }
    if (auto it = args.find("wavout"); it != args.end()) {
        if (it->second.empty())
            o.problems.push_back("-wavout にはファイル名が必要です。");
        else if (!o.headless)
            o.problems.push_back("-wavout は -headless と一緒に指定してください: " + it->second);
        else
            o.waveOutFile = it->second;
    }
    if (auto it = args.find("warp"); it != args.end()) {
        // FILE, FILE:LABEL or FILE:*LABEL.
        const std::string& v = it->second;
        // Only the first colon splits. "a.txt:*intro" gives file "a.txt" and label "intro",
        // "a.txt" alone gives an empty label, and ":intro" is a problem that leaves both fields
        // empty.
        const size_t colon = v.find(':');
        o.warpFile = v.substr(0, colon);
        if (colon != std::string::npos) o.warpLabel = v.substr(colon + 1);
        if (!o.warpLabel.empty() && o.warpLabel[0] == '*') o.warpLabel.erase(0, 1);
        if (o.warpFile.empty()) {
            o.problems.push_back("-warp にはファイル名が必要です (FILE:LABEL): " + v);
            o.warpLabel.clear();
        }
    }
    return o;
}

std::string shotFileName(uint64_t frame) {
    char name[40];
    // The number has at least six digits and more when needed: frame 42 gives "frame-000042.png"
    // and frame 1234567 gives "frame-1234567.png". The buffer holds any 64-bit number.
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

ScreenSaverStart screenSaverStart(const std::map<std::string, std::string>& args) {
    // Preview is checked first, so "p" together with "s" still previews. A start with neither s
    // nor S, such as one with only "c", shows the settings.
    if (args.count("p") || args.count("P")) return ScreenSaverStart::Preview;
    if (!args.count("s") && !args.count("S")) return ScreenSaverStart::Settings;
    return ScreenSaverStart::Show;
}

}  // namespace vantrel
