#include "core/run_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vantrel {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::array<uint8_t, 20>> parseArchiveKey(const std::string& hex) {
    if (hex.size() != 40) return std::nullopt;
    std::array<uint8_t, 20> key{};
    for (size_t i = 0; i < 20; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return key;
}

RunOptions readRunOptions(const std::map<std::string, std::string>& args) {
    RunOptions o;
    o.headless = args.count("headless") != 0;
    o.forceSoftwareRender = args.count("fsr") != 0;
    if (auto it = args.find("log"); it != args.end()) o.logFile = it->second;
    if (auto it = args.find("frames"); it != args.end()) {
        const std::string& v = it->second;
        char* end = nullptr;
        errno = 0;
        long n = v.empty() ? 0 : std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || errno != 0 || n <= 0 || n > INT_MAX)
            o.problems.push_back("-frames の値が正しくありません (正の整数が必要です): " + v);
        else
            o.frames = static_cast<int>(n);
    }
    if (auto it = args.find("archivekey"); it != args.end()) {
        o.archiveKey = parseArchiveKey(it->second);
        // The value is a key: the message tells its length, never its digits.
        if (!o.archiveKey)
            o.problems.push_back("-archivekey の値が正しくありません (16進数40桁が必要ですが " +
                                 std::to_string(it->second.size()) +
                                 " 文字でした)。既定の鍵を使います。");
    }
    return o;
}

ScreenSaverStart screenSaverStart(const std::map<std::string, std::string>& args) {
    if (args.count("p") || args.count("P")) return ScreenSaverStart::Preview;
    if (!args.count("s") && !args.count("S")) return ScreenSaverStart::Settings;
    return ScreenSaverStart::Show;
}

}  // namespace vantrel
