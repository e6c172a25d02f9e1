// vantrel-rft: builds pre-rendered ".rft" fonts from a TrueType or OpenType
// font file, for games that ship their text pre-rendered.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rft_builder.h"

namespace {

// Status 1 for a failed build, 2 for bad arguments.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage:\n"
    "  vantrel-rft [options] FONTFILE SIZE OUTPUT\n"
    "      Renders every character of the version's code table that FONTFILE has\n"
    "      at SIZE pixels (the cell height) and writes OUTPUT. The engine finds a\n"
    "      pre-rendered font as FACE_SIZE.rft in the game data, for example\n"
    "      myfont_24.rft for the face \"myfont\" at size 24.\n"
    "\n"
    "options:\n"
    "  -version N       0, 1, 2 or 3 (rft0-rft3); default 3. Versions 0-2 use the\n"
    "                   Shift_JIS code table (rft0 without the full-width space);\n"
    "                   rft2 stores colour glyphs; rft3 adds an information entry\n"
    "                   with the character set, line metrics and colour switch\n"
    "  -charset NAME    rft3 code table: sjis (default) or utf8\n"
    "  -color RRGGBB    store colour glyphs in this colour (rft2: default FFFFFF;\n"
    "                   rft3: makes the glyphs colour)\n"
    "  -range FROM-TO   store only these codes (hexadecimal, in the table's code\n"
    "                   space: Shift_JIS codes, or UTF-16 with -charset utf8);\n"
    "                   may be given more than once\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-rft: %s\n\n%s", message.c_str(), kUsage);
    return kExitUsage;
}

// Parses hexadecimal digits (at most `digits` of them). True on failure.
bool parseHex(const std::string& text, size_t digits, uint32_t& value) {
    // Empty text or more than `digits` characters fails, and strtoul must consume the whole text.
    // With 6 digits, "ff8000" gives 0xFF8000, while "12G4" stops at G and fails.
    if (text.empty() || text.size() > digits) return true;
    char* end = nullptr;
    value = uint32_t(std::strtoul(text.c_str(), &end, 16));
    return *end != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::CRftOptions options;
    std::vector<std::string> positional;
    bool colorGiven = false;
    // An option matches only when a value follows it. Otherwise it falls to the unknown-option
    // error like any dash word, so a trailing -version is reported rather than read past argv.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-version" && hasValue) {
            const std::string value = argv[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '3')
                return usageError("bad version " + value);
            options.version = value[0] - '0';
        } else if (arg == "-charset" && hasValue) {
            const std::string value = argv[++i];
            if (value != "sjis" && value != "utf8") return usageError("bad charset " + value);
            options.utf8 = value == "utf8";
        } else if (arg == "-color" && hasValue) {
            uint32_t rgb = 0;
            if (parseHex(argv[++i], 6, rgb))
                return usageError(std::string("bad colour ") + argv[i]);
            options.rgb = rgb;
            colorGiven = true;
        } else if (arg == "-range" && hasValue) {
            const std::string value = argv[++i];
            const size_t dash = value.find('-');
            uint32_t first = 0, last = 0;
            // The range splits at its first dash and each bound has at most 4 hex digits, so both
            // fit uint16_t. "889F-9FFC" gives 0x889F to 0x9FFC; a reversed range fails.
            if (dash == std::string::npos || parseHex(value.substr(0, dash), 4, first) ||
                parseHex(value.substr(dash + 1), 4, last) || first > last)
                return usageError("bad range " + value);
            options.ranges.emplace_back(uint16_t(first), uint16_t(last));
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 3) return usageError("expected FONTFILE SIZE OUTPUT");
    options.fontFile = positional[0];
    const std::string& size = positional[1];
    // At most three decimal digits, so atoi cannot overflow before the 1 to 255 check.
    if (size.empty() || size.size() > 3 ||
        size.find_first_not_of("0123456789") != std::string::npos)
        return usageError("bad size " + size);
    options.size = std::atoi(size.c_str());
    if (options.size < 1 || options.size > 255) return usageError("size must be 1 to 255");
    // Checked after the loop, so -charset and -version may come in either order.
    if (options.utf8 && options.version != 3) return usageError("-charset needs -version 3");
    // color is true only when -color was given. rft2 is coloured anyway, and rgb keeps its white
    // default when no colour is given.
    options.color = colorGiven;

    vantrel::CRftResult result;
    std::string error;
    if (vantrel::buildRenderedFont(options, positional[2], result, error)) {
        std::fprintf(stderr, "vantrel-rft: %s\n", error.c_str());
        return kExitFailure;
    }
    std::printf("%s: rft%d, %zu glyphs, %zu bytes\n", positional[2].c_str(), options.version,
                result.glyphs, result.bytes);
    return 0;
}
